/*
 * Puts each file at its planned place or, failing that, in the fallback folder, and says in a
 * MoveOutcome which it was and why the other failed. Decide tests the new name and path length as
 * text, EnsureFolder walks from the target down to the planned folder, and Place does the last
 * checks and hands the move to the file system. Prepare has to run first: each walk starts from
 * the target it opened, and Fallback uses the folder it made. Folder results, failures included,
 * are kept for the whole run, and the names in folders that ignore case are indexed and corrected
 * after each move.
 */
#include "engine/CMoveDecision.h"

#include "engine/VolumeNameRule.h"
#include "platform/PathText.h"

#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kOtherFolderName = L"其他";

using NativeChar = fs::path::value_type;
using NativeView = platform::NativeView;

// The closing zero makes the array a proper string, so it converts to a NativeView and the zero is
// not itself counted as a separator. Where the preferred separator is also '/', the character
// merely stands twice.
constexpr NativeChar kSeparators[] = {NativeChar('/'), fs::path::preferred_separator,
                                      NativeChar(0)};
constexpr NativeChar kDot[] = {NativeChar('.'), NativeChar(0)};
constexpr NativeChar kDotDot[] = {NativeChar('.'), NativeChar('.'), NativeChar(0)};

// Such a name can lead neither up nor further down: "..", "" and "a/b" are refused, while "..a"
// passes.
bool IsPlainName(NativeView part) {
    return !part.empty() && part != kDot && part != kDotDot &&
           part.find_first_of(kSeparators) == NativeView::npos;
}

// Splits the text at its separators; false when any part is not an ordinary
// name (empty, or naming the current or the parent folder).
bool SplitPlainParts(NativeView text, std::vector<platform::NativeText>& parts) {
    // "A/B" gives "A" (start 0, end 1) and then "B" (start 2, no end). "A//B" stops at the empty
    // part between the separators; "A" is then already in parts, so after false the caller must
    // clear it.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find_first_of(kSeparators, start);
        const NativeView part = text.substr(start, end - start);
        if (!IsPlainName(part)) {
            return false;
        }
        parts.emplace_back(part);
        if (end == NativeView::npos) {
            return true;
        }
        start = end + 1;
    }
}

bool IsSeparator(NativeChar c) {
    return NativeView(kSeparators).find(c) != NativeView::npos;
}

// A folder chosen by its path from the target down, by whatever route: the
// given text is put in its lexical normal form first, so that ".." typed
// into a rule is resolved before the test.
bool SplitLexically(const fs::path& target, const fs::path& folder,
                    std::vector<platform::NativeText>& parts) {
    // With target "/m", the folder "/m/a/../b" becomes "b", while "/m/../x" becomes "../x" and
    // fails at its first part. The result is empty when no relative path exists, as between two
    // different roots.
    const fs::path relative =
        folder.lexically_normal().lexically_relative(target.lexically_normal());
    if (relative.empty()) {
        return false;
    }
    // The folder is the target itself: success with no parts, so that the walk in EnsureFolder
    // ends where it starts.
    if (relative == kDot) {
        return true;
    }
    for (const fs::path& part : relative) {
        if (!IsPlainName(part.native())) {
            return false;
        }
        parts.push_back(part.native());
    }
    return true;
}

// The name after the last separator: the whole text when there is none.
NativeView FileNameOf(NativeView path) {
    const std::size_t separator = path.find_last_of(kSeparators);
    return separator == NativeView::npos ? path : path.substr(separator + 1);
}

// A folder that ends in a separator gets no second one: "/" and "a" give "/a". An empty folder
// gives the bare name.
platform::NativeText Join(NativeView folder, NativeView name) {
    platform::NativeText path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.empty() && !IsSeparator(path.back())) {
        path.push_back(fs::path::preferred_separator);
    }
    path.append(name);
    return path;
}

std::error_code OutsideTarget() {
    return std::make_error_code(std::errc::invalid_argument);
}

std::error_code TooLong() {
    return std::make_error_code(std::errc::filename_too_long);
}

// What a relative target is taken from, so that the full path of every place
// below it is known; nothing for a target given in full.
platform::NativeText AbsoluteBase(const fs::path& target) {
    // When the current folder can't be read the base is empty too, and FitsPathLimit then measures
    // the path as it was given.
    if (target.is_absolute()) {
        return {};
    }
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? platform::NativeText() : current.native();
}

} // namespace

// The fallback folder and the base are built from the member m_target, since the parameter has
// been moved from by then; m_target must stay declared before both.
CMoveDecision::CMoveDecision(CTargetFileSystem& fileSystem, fs::path target)
    : m_fileSystem(fileSystem), m_target(std::move(target)),
      m_otherFolder(m_target / platform::WideToPath(std::wstring(kOtherFolderName))),
      m_absoluteBase(AbsoluteBase(m_target)) {}

void CMoveDecision::Prepare() {
    m_targetResult.error = m_fileSystem.OpenTarget(m_target, m_targetResult.folder);
    // Copying first lets a target that can't be opened count as the failure of the fallback folder
    // as well.
    m_otherResult = m_targetResult;
    if (!m_targetResult.error) {
        m_otherResult.error = m_fileSystem.OpenChild(
            m_targetResult.folder, m_otherFolder.filename().native(), m_otherResult.folder);
    }
}

// The cheap way compares plain text and suits planned folders that begin with the target as it is
// written. Anything it can't split goes through the lexical form, which alone decides on a
// refusal.
bool CMoveDecision::SplitBelowTarget(const platform::NativeText& folder,
                                     std::vector<platform::NativeText>& parts) const {
    const NativeView base = m_target.native();
    NativeView rest = folder;
    if (rest.starts_with(base)) {
        rest.remove_prefix(base.size());
        if (rest.empty()) {
            return true;
        }
        const bool baseEndsInSeparator = !base.empty() && IsSeparator(base.back());
        // A shared beginning is not enough: for target "/m" the folder "/music/a" leaves "usic/a",
        // which belongs to a sibling. Only a target that itself ends in a separator, such as "/",
        // may leave a rest that starts with a name.
        if (baseEndsInSeparator || IsSeparator(rest.front())) {
            if (!baseEndsInSeparator) {
                rest.remove_prefix(1);
            }
            if (SplitPlainParts(rest, parts)) {
                return true;
            }
        }
    }
    // A split that failed halfway has left parts behind: "/m/a/../b" leaves "a", which would
    // otherwise precede the "b" found lexically.
    parts.clear();
    return SplitLexically(m_target, fs::path(folder), parts);
}

const CMoveDecision::FolderResult& CMoveDecision::EnsureFolder(const platform::NativeText& folder) {
    // Files come in the order of their sources, so one album's files mostly
    // follow each other into one folder.
    if (m_lastFolder != nullptr && m_lastFolder->first == folder) {
        return m_lastFolder->second;
    }
    if (const auto known = m_folders.find(folder); known != m_folders.end()) {
        m_lastFolder = &*known;
        return known->second;
    }
    // Starting from the target's result carries its error, if any, into the loop, which then stops
    // at once. With no parts the result is the target folder itself.
    FolderResult result = m_targetResult;
    std::vector<platform::NativeText> parts;
    if (!SplitBelowTarget(folder, parts)) {
        result.error = OutsideTarget();
    }
    platform::NativeText level;
    for (const platform::NativeText& part : parts) {
        if (result.error) {
            break;
        }
        // Folders share their common levels: "/m/Rock/Live" and "/m/Rock/Demo" both use the key
        // "Rock/", so that level is opened once. A part never contains '/', so two different paths
        // can't give the same key.
        level += part;
        level += NativeChar('/');
        const auto known = m_levels.find(level);
        if (known != m_levels.end()) {
            result = known->second;
            continue;
        }
        FolderResult child;
        // The name is judged by the traits of the folder it will lie in, and before OpenChild,
        // which may create it.
        child.error = CheckNameForVolume(part, m_fileSystem.FolderTraits(result.folder));
        if (!child.error) {
            child.error = m_fileSystem.OpenChild(result.folder, part, child.folder);
        }
        // A refusal is kept as well, so every later folder below this level fails with the same
        // error and the file system is not asked again.
        m_levels.emplace(level, child);
        result = child;
    }
    m_lastFolder = &*m_folders.emplace(folder, result).first;
    return m_lastFolder->second;
}

bool CMoveDecision::FolderOf(const platform::NativeText& shownFolder,
                             CTargetFileSystem::Folder& folder) {
    // The fallback folder was opened by Prepare and has its own result. The value put in folder
    // may be used only when the method returns true.
    const FolderResult& result =
        shownFolder == m_otherFolder.native() ? m_otherResult : EnsureFolder(shownFolder);
    folder = result.folder;
    return !result.error;
}

// A file put where no program can open it by its path would be as good as
// lost, however well the walk from folder to folder got it there.
bool CMoveDecision::FitsPathLimit(NativeView folder, NativeView name) const {
    const platform::NativeText full =
        m_absoluteBase.empty() ? Join(folder, name) : Join(Join(m_absoluteBase, folder), name);
    return platform::FitsPathLimit(full);
}

std::error_code CMoveDecision::Place(const platform::NativeText& source,
                                     CTargetFileSystem::Folder folder,
                                     const platform::NativeText& name, bool& alreadyThere) {
    alreadyThere = false;
    // The file systems keep each folder's traits once asked.
    const platform::VolumeTraits traits = m_fileSystem.FolderTraits(folder);
    // Checks that need no change on the disk come first. A pure change of case passes them: for
    // "song.mp3" to become "Song.mp3" in its own folder, CheckOtherCase finds the file itself, the
    // test for its own place fails on the spelling, and MoveInto renames it.
    if (auto ec = CheckNameForVolume(name, traits)) {
        return ec;
    }
    if (traits.caseInsensitive) {
        if (auto ec = CheckOtherCase(source, folder, name)) {
            return ec;
        }
    }
    // Only the very name in the very folder is the file's own place; another
    // name of the same file (a hard link) is not, since the source name would
    // stay behind.
    if (name == FileNameOf(source)) {
        const auto here = m_fileSystem.FolderIdentity(folder);
        const auto sourceFolder = m_fileSystem.SourceFolderIdentity(source);
        // Identities are compared rather than paths, so the folder is recognised by whatever route
        // the source was reached. If either is unknown, the file is not taken to be in place and
        // MoveInto decides.
        if (here && sourceFolder && *here == *sourceFolder) {
            // Nothing will be moved here, so no move could fail for a source that has vanished or
            // is no regular file; this asks instead.
            const auto info = m_fileSystem.InspectSource(source);
            if (!info) {
                return std::make_error_code(std::errc::no_such_file_or_directory);
            }
            if (info->kind != platform::EntryKind::RegularFile) {
                return std::make_error_code(std::errc::operation_not_supported);
            }
            alreadyThere = true;
            return {};
        }
    }
    // The identity serves only to correct the indexes, so the request is saved while there are
    // none.
    const auto sourceFolder = m_caseIndex.empty() ? std::optional<platform::FileIdentity>()
                                                  : m_fileSystem.SourceFolderIdentity(source);
    const std::error_code ec = m_fileSystem.MoveInto(source, folder, name);
    if (!ec) {
        NoteMoved(sourceFolder, source, folder, name);
    }
    return ec;
}

CMoveDecision::CaseIndex& CMoveDecision::IndexOf(CTargetFileSystem::Folder folder) {
    const auto known = m_caseIndex.find(folder);
    if (known != m_caseIndex.end()) {
        return known->second;
    }
    CaseIndex index;
    index.identity = m_fileSystem.FolderIdentity(folder);
    for (platform::NativeText& name : m_fileSystem.ListNames(folder)) {
        std::wstring key = CaseKey(name);
        // The key is made before the name is moved from. Of two names with one key, the first
        // listed stays.
        index.names.emplace(std::move(key), std::move(name));
    }
    return m_caseIndex.emplace(folder, std::move(index)).first->second;
}

std::error_code CMoveDecision::CheckOtherCase(const platform::NativeText& source,
                                              CTargetFileSystem::Folder folder,
                                              const platform::NativeText& name) {
    CaseIndex& index = IndexOf(folder);
    const std::wstring key = CaseKey(name);
    const auto found = index.names.find(key);
    // The very name is the disk's to refuse, or the file's own place.
    if (found == index.names.end() || found->second == name) {
        return {};
    }
    const NativeView presentName = FileNameOf(source);
    // The entry found is the file itself only if both spelling and folder agree. index.identity is
    // tested on its own because two unknown identities would compare equal and let a stranger's
    // name pass.
    if (found->second == presentName && index.identity &&
        m_fileSystem.SourceFolderIdentity(source) == index.identity) {
        return {};
    }
    // For example, "Intro.flac" is in the folder and a file from elsewhere is to become
    // "INTRO.flac".
    return VolumeNameError::OtherCase;
}

void CMoveDecision::NoteMoved(const std::optional<platform::FileIdentity>& sourceFolder,
                              const platform::NativeText& source, CTargetFileSystem::Folder folder,
                              const platform::NativeText& name) {
    const NativeView presentName = FileNameOf(source);
    // One folder on the disk may be indexed under several Folder numbers, so all indexes are
    // searched by identity. An entry goes only if its spelling is the source's.
    for (auto& [indexed, index] : m_caseIndex) {
        if (sourceFolder && index.identity == sourceFolder) {
            const auto found = index.names.find(CaseKey(presentName));
            if (found != index.names.end() && found->second == presentName) {
                index.names.erase(found);
            }
        }
    }
    // Only an index that exists is updated; a folder without one is listed when it is first asked
    // about.
    if (const auto known = m_caseIndex.find(folder); known != m_caseIndex.end()) {
        known->second.names[CaseKey(name)] = name;
    }
}

MoveOutcome CMoveDecision::Decide(const TrackEntry& entry) {
    MoveOutcome outcome;
    const platform::NativeText& source = entry.sourcePath;
    const platform::NativeText newName = platform::WideToNative(entry.newFileName);
    // Both tests on the text come before EnsureFolder, so that no folder is made for a file that
    // could not go into it.
    if (!IsPlainName(newName)) {
        outcome.plannedReason = OutsideTarget();
    } else if (!FitsPathLimit(entry.destinationFolder, newName)) {
        outcome.plannedReason = TooLong();
    } else {
        const FolderResult& planned = EnsureFolder(entry.destinationFolder);
        outcome.plannedReason = planned.error;
        if (!planned.error) {
            outcome.plannedReason = Place(source, planned.folder, newName, outcome.alreadyThere);
        }
        if (!outcome.plannedReason) {
            outcome.place = MovePlace::Planned;
            outcome.shownFolder = entry.destinationFolder;
            outcome.destination = Join(entry.destinationFolder, newName);
            return outcome;
        }
    }
    // plannedReason stays set, so a file that ends in the fallback folder still tells why its
    // planned place failed.
    Fallback(source, outcome);
    return outcome;
}

// CMoveBatch calls this too, when a planned move fails as it is settled. On failure only
// fallbackReason tells of it: place, shownFolder and destination are left alone, so the outcome
// handed in must not name a place any more.
void CMoveDecision::Fallback(const platform::NativeText& source, MoveOutcome& outcome) {
    outcome.fallbackReason = m_otherResult.error;
    const platform::NativeText presentName(FileNameOf(source));
    if (!outcome.fallbackReason && !FitsPathLimit(m_otherFolder.native(), presentName)) {
        outcome.fallbackReason = TooLong();
    }
    if (!outcome.fallbackReason) {
        outcome.fallbackReason =
            Place(source, m_otherResult.folder, presentName, outcome.alreadyThere);
    }
    if (!outcome.fallbackReason) {
        outcome.place = MovePlace::Fallback;
        outcome.shownFolder = m_otherFolder.native();
        outcome.destination = Join(m_otherFolder.native(), presentName);
    }
}

// The success line names the folder but not the file's new name, and the failure line gives no
// reason; those are found in the outcome.
std::wstring FormatMoveLine(const platform::NativeText& source, const MoveOutcome& outcome) {
    std::wstring line = L"移动文件 \"" + platform::NativeToWide(source) + L"\" ";
    if (!outcome.Succeeded()) {
        return line + L"失败";
    }
    return line + L"到 \"" + platform::NativeToWide(outcome.shownFolder) + L"\" 成功";
}
