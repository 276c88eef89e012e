#pragma once

#include "engine/CTargetFileSystem.h"
#include "engine/MoveOutcome.h"
#include "engine/TrackEntry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

// The move step for one track entry at a time, the same for a real run and a
// dry run: the planned place when its folder can be entered or made below the
// target and its name is free, else the fallback folder under the file's
// present name, else nothing. A file already standing at one of these places
// stays there and counts as sorted.
//
// On a volume of a Windows filesystem a name that Windows refuses is refused
// before the disk is asked, whatever the volume's driver would take. On a
// volume that ignores case, a name that matches another entry when case is
// ignored is taken; the file's own name in another spelling is not (the file
// is renamed where it is).
class CMoveDecision {
public:
    // target is the target folder without separators at its end.
    CMoveDecision(CTargetFileSystem& fileSystem, std::filesystem::path target);

    // Makes the fallback folder (and the target folder when only it is
    // missing). Called once before the first Decide; its failure only means
    // that every fallback fails.
    void Prepare();
    MoveOutcome Decide(const TrackEntry& entry);
    // The fallback for a file whose planned place has failed (outcome's
    // plannedReason says why): its result goes into outcome.
    void Fallback(const platform::NativeText& source, MoveOutcome& outcome);

    const std::filesystem::path& GetOtherFolder() const { return m_otherFolder; }
    // The folder a success line named (a planned folder or the fallback
    // folder), as the moves entered it; false when it could not be.
    bool FolderOf(const platform::NativeText& shownFolder, CTargetFileSystem::Folder& folder);

private:
    struct FolderResult {
        std::error_code error;
        CTargetFileSystem::Folder folder = 0;
    };

    // The folders below the target that lead to the planned folder; empty
    // (with an error) when it would not lie inside the target.
    bool SplitBelowTarget(const platform::NativeText& folder,
                          std::vector<platform::NativeText>& parts) const;
    const FolderResult& EnsureFolder(const platform::NativeText& folder);
    // Whether the file's full path at name inside folder stays within the
    // system's limit.
    bool FitsPathLimit(platform::NativeView folder, platform::NativeView name) const;
    // Puts the file at name inside folder: moved, found there already, or an
    // error that says why not.
    std::error_code Place(const platform::NativeText& source, CTargetFileSystem::Folder folder,
                          const platform::NativeText& name, bool& alreadyThere);

    // The names of a folder on a volume that ignores case, by their case
    // key, read once and kept up to date with the run's own moves.
    struct CaseIndex {
        std::optional<platform::FileIdentity> identity;
        std::unordered_map<std::wstring, platform::NativeText> names;
    };

    CaseIndex& IndexOf(CTargetFileSystem::Folder folder);
    // Another entry than the file itself under the name in another case.
    std::error_code CheckOtherCase(const platform::NativeText& source,
                                   CTargetFileSystem::Folder folder,
                                   const platform::NativeText& name);
    void NoteMoved(const std::optional<platform::FileIdentity>& sourceFolder,
                   const platform::NativeText& source, CTargetFileSystem::Folder folder,
                   const platform::NativeText& name);

    CTargetFileSystem& m_fileSystem;
    std::unordered_map<CTargetFileSystem::Folder, CaseIndex> m_caseIndex;
    std::filesystem::path m_target;
    std::filesystem::path m_otherFolder;
    // The current folder when the target is relative to it, else empty.
    platform::NativeText m_absoluteBase;
    FolderResult m_targetResult;
    FolderResult m_otherResult;
    // Every folder found, made or refused in this run, by its full path and
    // by its path below the target, so that the thousands of files going
    // into one folder cost one look at it.
    std::unordered_map<platform::NativeText, FolderResult> m_folders;
    std::unordered_map<platform::NativeText, FolderResult> m_levels;
    // The entry of m_folders asked for last; elements of an unordered_map
    // keep their place when others are added.
    const std::pair<const platform::NativeText, FolderResult>* m_lastFolder = nullptr;
};

// The log line of one entry, as the run page shows it.
std::wstring FormatMoveLine(const platform::NativeText& source, const MoveOutcome& outcome);
