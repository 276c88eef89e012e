#pragma once

#include "engine/CTargetFileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The disk as a run would leave it, without touching it: every question is
// answered from the changes made so far in memory, then from the disk as it
// is. Folders it would make exist only here; files it would move are gone
// from their source name and stand at their new one. It refuses what the
// real disk would refuse: a link or a file where a folder must be, a missing
// parent, a name the system does not take, a folder this process may not
// change, a taken name, a source that is gone or is no regular file.
class CSimulatedTargetFileSystem : public CTargetFileSystem {
public:
    std::error_code OpenTarget(const std::filesystem::path& target, Folder& folder) override;
    std::error_code OpenChild(Folder parent, const platform::NativeText& name,
                              Folder& child) override;
    std::optional<platform::FileIdentity> FolderIdentity(Folder folder) override;
    platform::VolumeTraits FolderTraits(Folder folder) override;
    std::vector<platform::NativeText> ListNames(Folder folder) override;
    std::optional<platform::EntryInfo> InspectSource(const platform::NativeText& source) override;
    std::optional<platform::FileIdentity>
    SourceFolderIdentity(const platform::NativeText& source) override;
    std::error_code MoveInto(const platform::NativeText& source, Folder folder,
                             const platform::NativeText& name) override;

private:
    struct FolderRecord {
        platform::FileIdentity identity;
        std::filesystem::path diskPath; // empty for a folder made only here
        bool changeable = true;
        platform::VolumeTraits traits;
    };

    // One name inside one folder, as changed by this simulation.
    struct Slot {
        platform::FileIdentity folder;
        platform::NativeText name;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    struct SlotHash {
        std::size_t operator()(const Slot& slot) const;
    };
    enum class SlotState { Gone, File, Folder };
    struct Change {
        SlotState state = SlotState::Gone;
        Folder folder = 0;
    };

    Folder AddDiskFolder(const std::filesystem::path& path, const platform::FileIdentity& identity);
    Folder AddMadeFolder(const Slot& slot, const platform::VolumeTraits& traits);
    std::optional<platform::EntryInfo> Look(const FolderRecord& folder,
                                            const platform::NativeText& name) const;

    std::vector<FolderRecord> m_folders;
    std::unordered_map<Slot, Change, SlotHash> m_changes;
    std::uint64_t m_nextMadeFolder = 1;
};
