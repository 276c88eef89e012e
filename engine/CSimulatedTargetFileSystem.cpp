/*
 * Answers a run's questions about files from an overlay of changes held in memory, laid over a
 * disk that is only read. Each change is keyed by a folder's identity and a name in it, so two
 * paths to one folder meet in the same entry. OpenTarget and OpenChild hand out folder handles,
 * which are indexes into m_folders; that list only grows, so a handle stays valid. A lookup in a
 * folder turns to the disk only when the overlay holds nothing for the name, and a move adds two
 * entries: Gone at the source, File at the destination.
 */
#include "engine/CSimulatedTargetFileSystem.h"

#include "engine/VolumeNameRule.h"
#include "platform/FolderSearch.h"

#include <limits>
#include <set>

namespace fs = std::filesystem;

namespace {

// Folders made only in memory get identities on a volume no disk has.
constexpr std::uint64_t kMadeVolume = std::numeric_limits<std::uint64_t>::max();

std::error_code Error(std::errc code) {
    return std::make_error_code(code);
}

// Why an existing entry cannot be entered as a folder.
std::error_code RefuseAsFolder(const platform::EntryInfo& info) {
    return Error(info.kind == platform::EntryKind::Link ? std::errc::too_many_symbolic_link_levels
                                                        : std::errc::not_a_directory);
}

} // namespace

// The multipliers keep equal volume and file numbers from cancelling out in the XOR. A collision
// costs only time, as Slot's comparison decides.
std::size_t CSimulatedTargetFileSystem::SlotHash::operator()(const Slot& slot) const {
    const std::size_t a = std::hash<std::uint64_t>()(slot.folder.volume);
    const std::size_t b = std::hash<std::uint64_t>()(slot.folder.file);
    const std::size_t c = std::hash<platform::NativeText>()(slot.name);
    return a ^ (b * 31) ^ (c * 131);
}

CTargetFileSystem::Folder
CSimulatedTargetFileSystem::AddDiskFolder(const fs::path& path,
                                          const platform::FileIdentity& identity) {
    // Whether the folder may be changed and what its volume is like are asked once here; later
    // checks use these stored answers.
    m_folders.push_back(
        {identity, path, platform::CanChangeFolder(path), platform::TraitsOfPath(path)});
    return m_folders.size() - 1;
}

// A folder made only here lies on the volume of its parent.
CTargetFileSystem::Folder
CSimulatedTargetFileSystem::AddMadeFolder(const Slot& slot, const platform::VolumeTraits& traits) {
    // The counter gives made folders distinct identities, so equal names in two of them are
    // different slots. The empty path marks the folder as absent from the disk.
    m_folders.push_back({{kMadeVolume, m_nextMadeFolder++}, {}, true, traits});
    const Folder folder = m_folders.size() - 1;
    // Entered in the overlay so that opening the name again gives this same handle and a move onto
    // it finds it taken.
    m_changes[slot] = {SlotState::Folder, folder};
    return folder;
}

std::optional<platform::EntryInfo>
CSimulatedTargetFileSystem::Look(const FolderRecord& folder,
                                 const platform::NativeText& name) const {
    // Without this test the empty path joined with the name would be a relative path, looked up in
    // the current directory.
    if (folder.diskPath.empty()) {
        return std::nullopt;
    }
    return platform::InspectEntry(folder.diskPath / name);
}

std::error_code CSimulatedTargetFileSystem::OpenTarget(const fs::path& target, Folder& folder) {
    if (const auto info = platform::InspectTarget(target)) {
        if (info->kind != platform::EntryKind::Folder) {
            return RefuseAsFolder(*info);
        }
        folder = AddDiskFolder(target, info->identity);
        return {};
    }
    // Only the last part of a missing target can be made: its parent must already be a folder on
    // the disk.
    const fs::path parent = target.parent_path();
    const auto parentInfo = platform::InspectTarget(parent);
    if (!parentInfo || parentInfo->kind != platform::EntryKind::Folder) {
        return Error(std::errc::no_such_file_or_directory);
    }
    const platform::VolumeTraits traits = platform::TraitsOfPath(parent);
    if (auto ec = CheckNameForVolume(target.filename().native(), traits)) {
        return ec;
    }
    if (!platform::CanChangeFolder(parent)) {
        return Error(std::errc::permission_denied);
    }
    folder = AddMadeFolder({parentInfo->identity, target.filename().native()}, traits);
    return {};
}

std::error_code CSimulatedTargetFileSystem::OpenChild(Folder parent,
                                                      const platform::NativeText& name,
                                                      Folder& child) {
    // A copy, because adding a folder below can reallocate m_folders and leave a reference
    // dangling.
    const FolderRecord record = m_folders[parent];
    const Slot slot{record.identity, name};
    const auto changed = m_changes.find(slot);
    if (changed != m_changes.end() && changed->second.state == SlotState::Folder) {
        child = changed->second.folder;
        return {};
    }
    if (changed != m_changes.end() && changed->second.state == SlotState::File) {
        return Error(std::errc::not_a_directory);
    }
    // A name marked Gone skips the disk, which still shows the old entry, and can be made anew as
    // a folder.
    if (changed == m_changes.end()) {
        if (const auto info = Look(record, name)) {
            if (info->kind != platform::EntryKind::Folder) {
                return RefuseAsFolder(*info);
            }
            child = AddDiskFolder(record.diskPath / name, info->identity);
            // Remembers the handle, so the next opening of this name needs no disk access and adds
            // no second record.
            m_changes[slot] = {SlotState::Folder, child};
            return {};
        }
    }
    if (auto ec = CheckNameForVolume(name, record.traits)) {
        return ec;
    }
    if (!record.changeable) {
        return Error(std::errc::permission_denied);
    }
    child = AddMadeFolder(slot, record.traits);
    return {};
}

std::optional<platform::FileIdentity> CSimulatedTargetFileSystem::FolderIdentity(Folder folder) {
    return m_folders[folder].identity;
}

platform::VolumeTraits CSimulatedTargetFileSystem::FolderTraits(Folder folder) {
    return m_folders[folder].traits;
}

std::vector<platform::NativeText> CSimulatedTargetFileSystem::ListNames(Folder folder) {
    const FolderRecord& record = m_folders[folder];
    // The set merges a name found both on disk and in the overlay, and returns the names sorted.
    std::set<platform::NativeText> names;
    if (!record.diskPath.empty()) {
        std::error_code ec;
        for (platform::FolderEntry& entry : platform::ListFolder(record.diskPath, ec)) {
            names.insert(std::move(entry.name));
        }
    }
    for (const auto& [slot, change] : m_changes) {
        if (slot.folder != record.identity) {
            continue;
        }
        if (change.state == SlotState::Gone) {
            names.erase(slot.name);
        } else {
            names.insert(slot.name);
        }
    }
    return {names.begin(), names.end()};
}

std::optional<platform::EntryInfo>
CSimulatedTargetFileSystem::InspectSource(const platform::NativeText& sourceText) {
    const fs::path source(sourceText);
    if (const auto folder = SourceFolderIdentity(sourceText)) {
        const auto changed = m_changes.find({*folder, source.filename().native()});
        if (changed != m_changes.end()) {
            if (changed->second.state == SlotState::Gone) {
                return std::nullopt;
            }
            // Only the kind is filled in; the other fields keep their defaults.
            platform::EntryInfo info;
            info.kind = changed->second.state == SlotState::File ? platform::EntryKind::RegularFile
                                                                 : platform::EntryKind::Folder;
            return info;
        }
    }
    return platform::InspectEntry(source);
}

std::optional<platform::FileIdentity>
CSimulatedTargetFileSystem::SourceFolderIdentity(const platform::NativeText& source) {
    const auto info = platform::InspectTarget(fs::path(source).parent_path());
    if (!info) {
        return std::nullopt;
    }
    return info->identity;
}

// Nothing is recorded until every check has passed, so a refused move leaves the simulation as it
// was.
std::error_code CSimulatedTargetFileSystem::MoveInto(const platform::NativeText& sourceText,
                                                     Folder folder,
                                                     const platform::NativeText& name) {
    const fs::path source(sourceText);
    const auto info = InspectSource(sourceText);
    if (!info) {
        return Error(std::errc::no_such_file_or_directory);
    }
    if (info->kind != platform::EntryKind::RegularFile) {
        return Error(std::errc::operation_not_supported);
    }
    const FolderRecord& record = m_folders[folder];
    const Slot slot{record.identity, name};
    const auto changed = m_changes.find(slot);
    // On a volume that ignores case, the disk finds the source itself under
    // a new spelling of its name in its own folder; that name is not taken.
    const auto sourceFolder = SourceFolderIdentity(sourceText);
    const auto there = changed == m_changes.end() ? Look(record, name) : std::nullopt;
    // Renaming "song.mp3" to "Song.mp3" in its own folder: the disk reports an entry, but both
    // names give the same CaseKey, so the move goes on.
    const bool itself = there && record.traits.caseInsensitive && sourceFolder &&
                        *sourceFolder == record.identity &&
                        CaseKey(name) == CaseKey(source.filename().native());
    // An overlay entry outranks the disk: once "a.mp3" has been moved out, another file can take
    // that name.
    const bool taken = changed != m_changes.end() ? changed->second.state != SlotState::Gone
                                                  : there.has_value() && !itself;
    if (taken) {
        return Error(std::errc::file_exists);
    }
    if (auto ec = CheckNameForVolume(name, record.traits)) {
        return ec;
    }
    // A move takes a name out of one folder and puts one into another, so both must be changeable.
    if (!record.changeable || !sourceFolder || !platform::CanChangeFolder(source.parent_path())) {
        return Error(std::errc::permission_denied);
    }
    // Gone is written before File because both can be the same slot, when a file is moved onto its
    // own exact name; in the other order the file would vanish. The 0 is a filler, as the handle
    // is read only for the Folder state.
    m_changes[{*sourceFolder, source.filename().native()}] = {SlotState::Gone, 0};
    m_changes[slot] = {SlotState::File, 0};
    return {};
}
