#include "platform/CUnsettledCopy.h"

#include <algorithm>

namespace platform {

CUnsettledCopy::~CUnsettledCopy() = default;

std::vector<CUnsettledCopy::Result> CUnsettledCopy::SettleAll(std::vector<Waiting> waiting) {
    std::vector<Result> results(waiting.size());
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        results[i].error = waiting[i].copy->PutOnDisk();
    }
    // Names are taken only once every copy's bytes are on disk: a name never
    // stands for a copy that a crash could leave short.
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (!results[i].error) {
            results[i].error = waiting[i].copy->TakeName();
        }
        if (!results[i].error) {
            named.push_back(i);
        }
    }
    std::vector<std::size_t> synced;
    for (const std::size_t i : named) {
        if (std::find(synced.begin(), synced.end(), waiting[i].folder) == synced.end()) {
            waiting[i].copy->SyncFolder();
            synced.push_back(waiting[i].folder);
        }
    }
    for (const std::size_t i : named) {
        results[i] = waiting[i].copy->RetireSource();
    }
    return results;
}

} // namespace platform
