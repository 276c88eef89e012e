#pragma once

#include "engine/CTargetFileSystem.h"
#include "platform/CFolder.h"

#include <cstdint>
#include <vector>

// The disk itself. Folders are held open and entered from their parent, so
// a link planted in the target tree cannot redirect a move, however it
// changes during the run. Only a bounded number stay open at once; one that
// was closed is entered again from its parent and must still be the same
// folder. Any folder of the target tree that existed before the run is rid
// of abandoned copies of earlier, killed runs when it is first entered.
class CRealTargetFileSystem : public CTargetFileSystem {
public:
    std::error_code OpenTarget(const std::filesystem::path& target, Folder& folder) override;
    std::error_code OpenChild(Folder parent, const platform::NativeText& name,
                              Folder& child) override;
    std::optional<platform::FileIdentity> FolderIdentity(Folder folder) override;
    std::optional<platform::EntryInfo> InspectSource(const std::filesystem::path& source) override;
    std::optional<platform::FileIdentity>
    SourceFolderIdentity(const std::filesystem::path& source) override;
    std::error_code MoveInto(const std::filesystem::path& source, Folder folder,
                             const platform::NativeText& name) override;

private:
    struct Record {
        static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
        std::size_t parent = kNoParent;
        platform::NativeText name; // the full path for the target itself
        platform::FileIdentity identity;
        platform::CFolder handle;
        std::uint64_t lastUse = 0;
    };

    Folder Add(Record record);
    // The open handle of a folder, entered again when it was closed.
    const platform::CFolder* Handle(Folder folder, std::error_code& ec);
    void CloseLeastRecentlyUsed();
    void CleanIfOld(const platform::CFolder& handle, bool created);

    std::vector<Record> m_records;
    std::size_t m_openCount = 0;
    std::uint64_t m_clock = 0;
};
