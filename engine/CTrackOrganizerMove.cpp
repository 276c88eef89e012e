#include "engine/CTrackOrganizer.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kOtherFolderName = L"其他";

using NativeChar = fs::path::value_type;
using NativeView = std::basic_string_view<NativeChar>;

constexpr NativeChar kSeparators[] = {NativeChar('/'), fs::path::preferred_separator,
                                      NativeChar(0)};
constexpr NativeChar kDot[] = {NativeChar('.'), NativeChar(0)};
constexpr NativeChar kDotDot[] = {NativeChar('.'), NativeChar('.'), NativeChar(0)};

// True when every part of the text between separators is an ordinary name:
// none empty, none naming the current or the parent folder.
bool HasOnlyPlainParts(NativeView text) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find_first_of(kSeparators, start);
        const NativeView part = text.substr(start, end - start);
        if (part.empty() || part == kDot || part == kDotDot) {
            return false;
        }
        if (end == NativeView::npos) {
            return true;
        }
        start = end + 1;
    }
}

// The quick test for what planning builds: the folder is the target folder
// or ordinary names below it, and the file name is one ordinary name.
bool IsPlainlyBelow(const fs::path& target, NativeView folder, const fs::path& name) {
    const NativeView base = target.native();
    NativeView rest = folder;
    if (!HasOnlyPlainParts(name.native()) ||
        name.native().find_first_of(kSeparators) != NativeView::npos || !rest.starts_with(base)) {
        return false;
    }
    rest.remove_prefix(base.size());
    if (rest.empty()) {
        return true;
    }
    const bool baseEndsInSeparator =
        !base.empty() && NativeView(kSeparators).find(base.back()) != NativeView::npos;
    if (!baseEndsInSeparator) {
        if (NativeView(kSeparators).find(rest.front()) == NativeView::npos) {
            return false;
        }
        rest.remove_prefix(1);
    }
    return HasOnlyPlainParts(rest);
}

// The full test for anything else: true when the candidate names something
// strictly below the folder once both are in their lexical normal form, so
// ".." anywhere in a name typed into a rule is resolved first.
bool LiesBelow(const fs::path& folder, const fs::path& candidate) {
    const fs::path relative =
        candidate.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool LiesAtOrBelow(const fs::path& folder, const fs::path& candidate) {
    return candidate.lexically_normal() == folder.lexically_normal() ||
           LiesBelow(folder, candidate);
}

// Empty when the destination, or the folder that would have to be made for
// it, is not inside the target folder.
fs::path PlannedDestination(const fs::path& target, const TrackEntry& entry) {
    const fs::path name = platform::WideToPath(entry.newFileName);
    const fs::path folder(entry.destinationFolder);
    fs::path planned = folder / name;
    if (IsPlainlyBelow(target, entry.destinationFolder, name) ||
        (LiesAtOrBelow(target, folder) && LiesBelow(target, planned))) {
        return planned;
    }
    return {};
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A file that already stands where it is to go (a library sorted a second
// time) counts as moved and is left alone, as long as it is still there.
bool MoveOrKeep(const fs::path& from, const fs::path& to) {
    if (from.native() == to.native()) {
        return platform::PathExists(from);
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
    bool Ensure(const fs::path::string_type& folder) {
        if (m_known.contains(folder)) {
            return true;
        }
        if (!CTrackOrganizer::CreateFolder(fs::path(folder))) {
            return false;
        }
        m_known.insert(folder);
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
    return PlannedDestination(GetTargetBase(), entry);
}

fs::path CTrackOrganizer::GetFallbackDestination(const TrackEntry& entry) const {
    return GetOtherFolder() / fs::path(entry.sourcePath).filename();
}

void CTrackOrganizer::MoveTracks() {
    const fs::path target = GetTargetBase();
    const fs::path otherFolder = GetOtherFolder();
    const std::wstring otherFolderText = platform::PathToWide(otherFolder);
    KnownFolders knownFolders;
    knownFolders.Ensure(otherFolder.native());

    for (const TrackEntry* entry = m_trackList.GetFirstTrack(); entry != nullptr;
         entry = m_trackList.GetNextTrack()) {
        if (IsStopRequested()) {
            return;
        }
        const fs::path source(entry->sourcePath);
        const fs::path planned = PlannedDestination(target, *entry);
        if (!planned.empty() && knownFolders.Ensure(entry->destinationFolder) &&
            MoveOrKeep(source, planned)) {
            PostLog(SuccessLine(source, platform::PathToWide(fs::path(entry->destinationFolder))));
        } else if (MoveOrKeep(source, otherFolder / source.filename())) {
            PostLog(SuccessLine(source, otherFolderText));
        } else {
            PostLog(FailureLine(source));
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
