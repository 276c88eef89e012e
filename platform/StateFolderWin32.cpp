/*
 * Appends the program's folder to the local application data folder, taken from the environment
 * when that holds an absolute path and from the shell otherwise.
 */
#include "platform/StateFolder.h"

#include <cstdlib>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace platform {
namespace {

// The environment first, so that a user (or a test) can point the program
// elsewhere; the shell's answer otherwise.
std::optional<std::filesystem::path> LocalAppData() {
    const DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    // The size includes the terminating NUL: 0 means unset and 1 an empty value.
    if (needed > 1) {
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), needed);
        // On success the length excludes the NUL; a value that has grown since the first call
        // gives a larger size and is passed over.
        if (length > 0 && length < needed) {
            value.resize(length);
            const std::filesystem::path path(value);
            if (path.is_absolute()) {
                return path;
            }
        }
    }
    PWSTR known = nullptr;
    std::optional<std::filesystem::path> result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) &&
        known != nullptr) {
        result = std::filesystem::path(known);
    }
    CoTaskMemFree(known);
    return result;
}

} // namespace

std::optional<std::filesystem::path> UserStateFolder() {
    if (auto base = LocalAppData()) {
        return *base / L"Tunebrisk";
    }
    return std::nullopt;
}

} // namespace platform
