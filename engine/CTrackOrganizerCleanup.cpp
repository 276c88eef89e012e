#include "engine/CTrackOrganizer.h"
#include "journal/CJournalWriter.h"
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

// Removes one empty folder, announced in the journal before and confirmed
// or refused after, so that an undo can make it again.
bool RemoveFolder(const std::filesystem::path& folder, CJournalWriter* journal) {
    if (journal == nullptr) {
        return platform::RemoveEmptyFolder(folder);
    }
    const auto id = journal->RemoveIntent(folder.native());
    if (!id) {
        return false;
    }
    const bool removed = platform::RemoveEmptyFolder(folder);
    if (removed) {
        journal->Done(*id);
    } else {
        journal->Refused(*id);
    }
    return removed;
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

bool CTrackOrganizer::RemoveSourceFolder(const std::filesystem::path& folder,
                                         CJournalWriter* journal) {
    if (HasFile(folder)) {
        // The folder stays, but every sub-folder still gets its own chance.
        std::error_code ec;
        for (const platform::FolderEntry& entry : platform::ListFolder(folder, ec)) {
            if (IsRealFolder(entry)) {
                RemoveSourceFolder(folder / entry.name, journal);
            }
        }
        return false;
    }
    if (!HasSubfolder(folder)) {
        return RemoveFolder(folder, journal);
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
        if (!IsRealFolder(entry) || !RemoveSourceFolder(folder / entry.name, journal)) {
            return false;
        }
    }
    return RemoveFolder(folder, journal);
}
