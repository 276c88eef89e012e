#include "engine/CTrackOrganizer.h"
#include "platform/FileSystem.h"
#include "platform/FolderSearch.h"

#include <system_error>
#include <vector>

// A symbolic link counts as a file here: it keeps its folder, is never
// followed and is never removed, so the clean-up cannot reach outside the
// chosen tree.

namespace {

bool IsRealFolder(const platform::FolderEntry& entry) {
    return entry.isFolder && !entry.isSymlink;
}

} // namespace

bool CTrackOrganizer::HasFile(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folder, ec);
    // A folder that cannot be searched is treated as holding a file, so that
    // it is never removed blindly.
    if (ec) {
        return true;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (!IsRealFolder(entry)) {
            return true;
        }
    }
    return false;
}

bool CTrackOrganizer::HasSubfolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folder, ec);
    if (ec) {
        return false;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (IsRealFolder(entry)) {
            return true;
        }
    }
    return false;
}

bool CTrackOrganizer::RemoveSourceFolder(const std::filesystem::path& folder) {
    if (HasFile(folder)) {
        // The folder stays, but every sub-folder still gets its own chance.
        std::error_code ec;
        for (const platform::FolderEntry& entry : platform::ListFolder(folder, ec)) {
            if (IsRealFolder(entry)) {
                RemoveSourceFolder(folder / entry.name);
            }
        }
        return false;
    }
    if (!HasSubfolder(folder)) {
        return platform::RemoveEmptyFolder(folder);
    }
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folder, ec);
    if (ec) {
        return false;
    }
    // Sub-folders only: the first one that stays keeps this folder, and the
    // visit stops there. An entry that turned up since the first look, and
    // is not a folder, keeps it too.
    for (const platform::FolderEntry& entry : entries) {
        if (!IsRealFolder(entry) || !RemoveSourceFolder(folder / entry.name)) {
            return false;
        }
    }
    return platform::RemoveEmptyFolder(folder);
}
