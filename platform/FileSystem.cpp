#include "platform/FileSystem.h"

#include "platform/CFolder.h"

namespace platform {

// The folder of the new name is opened the way a run opens it, so that a
// single move keeps every promise CFolder::MoveInto makes.
std::error_code MoveFileNoReplace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    std::filesystem::path parent = to.parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    CFolder folder;
    bool created = false;
    if (auto ec = folder.Open(parent, false, created)) {
        return ec;
    }
    return folder.MoveInto(from.native(), to.filename().native());
}

} // namespace platform
