#include "engine/CTrackOrganizer.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"

#include <string>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kOtherFolderName = L"其他";

enum class MoveOutcome { Planned, Fallback, Failed };

// True when the candidate names something strictly below the folder. Both are
// compared in their lexical normal form, so ".." anywhere in a name that was
// typed into a rule is resolved before the test.
bool LiesBelow(const fs::path& folder, const fs::path& candidate) {
    const fs::path relative =
        candidate.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A file that already stands where it is to go (a library sorted a second
// time) counts as moved and is left alone.
bool MoveOrKeep(const fs::path& from, const fs::path& to) {
    if (from.lexically_normal() == to.lexically_normal()) {
        return true;
    }
    const std::error_code ec = platform::MoveFileNoReplace(from, to);
    if (!ec) {
        return true;
    }
    return ec == std::errc::file_exists && IsSameFile(from, to);
}

// Remembers the folders this run has found or made, so that the thousands of
// files going into one folder cost one check of it, not thousands.
class KnownFolders {
public:
    bool Ensure(const fs::path& folder) {
        if (m_known.contains(folder.native())) {
            return true;
        }
        if (!CTrackOrganizer::CreateFolder(folder)) {
            return false;
        }
        m_known.insert(folder.native());
        return true;
    }

private:
    std::unordered_set<fs::path::string_type> m_known;
};

std::wstring SuccessLine(const fs::path& source, const std::wstring& shownFolder) {
    return L"移动文件 \"" + platform::PathToWide(source) + L"\" 到 \"" + shownFolder + L"\" 成功";
}

std::wstring FailureLine(const fs::path& source) {
    return L"移动文件 \"" + platform::PathToWide(source) + L"\" 失败";
}

} // namespace

fs::path CTrackOrganizer::GetOtherFolder() const {
    return GetTargetBase() / platform::WideToPath(std::wstring(kOtherFolderName));
}

fs::path CTrackOrganizer::GetPlannedDestination(const TrackEntry& entry) const {
    const fs::path planned = entry.destinationFolder / platform::WideToPath(entry.newFileName);
    if (!LiesBelow(GetTargetBase(), planned)) {
        return {};
    }
    return planned;
}

fs::path CTrackOrganizer::GetFallbackDestination(const TrackEntry& entry) const {
    return GetOtherFolder() / entry.sourcePath.filename();
}

void CTrackOrganizer::MoveTracks() {
    const fs::path target = GetTargetBase();
    const fs::path otherFolder = GetOtherFolder();
    const std::wstring otherFolderText = platform::PathToWide(otherFolder);
    KnownFolders knownFolders;
    knownFolders.Ensure(otherFolder);

    for (const TrackEntry* entry = m_trackList.GetFirstTrack(); entry != nullptr;
         entry = m_trackList.GetNextTrack()) {
        if (IsStopRequested()) {
            return;
        }
        MoveOutcome outcome = MoveOutcome::Failed;
        const fs::path planned = GetPlannedDestination(*entry);
        const bool folderInside =
            entry->destinationFolder.lexically_normal() == target.lexically_normal() ||
            LiesBelow(target, entry->destinationFolder);
        if (!planned.empty() && folderInside && knownFolders.Ensure(entry->destinationFolder) &&
            MoveOrKeep(entry->sourcePath, planned)) {
            outcome = MoveOutcome::Planned;
        } else if (MoveOrKeep(entry->sourcePath, GetFallbackDestination(*entry))) {
            outcome = MoveOutcome::Fallback;
        }
        switch (outcome) {
        case MoveOutcome::Planned:
            PostLog(SuccessLine(entry->sourcePath, platform::PathToWide(entry->destinationFolder)));
            break;
        case MoveOutcome::Fallback:
            PostLog(SuccessLine(entry->sourcePath, otherFolderText));
            break;
        case MoveOutcome::Failed:
            PostLog(FailureLine(entry->sourcePath));
            break;
        }
    }
}

bool CTrackOrganizer::CreateFolder(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (!platform::PathExists(parent) && !platform::CreateOneFolder(parent)) {
        return false;
    }
    if (platform::PathExists(path)) {
        return true;
    }
    // Another program may make the same folder between the check and the
    // creation; the folder is there all the same.
    return platform::CreateOneFolder(path) || platform::PathExists(path);
}
