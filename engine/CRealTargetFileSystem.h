#pragma once

#include "engine/CTargetFileSystem.h"
#include "platform/CFolder.h"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

// The disk itself. Folders are held open and entered from their parent, so
// a link planted in the target tree cannot redirect a move, however it
// changes during the run. Only a bounded number stay open at once; one that
// was closed is entered again from its parent and must still be the same
// folder. Any folder of the target tree that existed before the run is rid
// of abandoned copies of earlier, killed runs when it is first entered.
//
// With settleLater, a song's move across volumes waits, copied beside its
// destination, until Settle, so that a batch of them is put on disk at once;
// a move to a name that one waiting move takes (case ignored) settles the
// waiting ones first.
class CRealTargetFileSystem : public CTargetFileSystem {
public:
    explicit CRealTargetFileSystem(bool settleLater = false);

    std::error_code OpenTarget(const std::filesystem::path& target, Folder& folder) override;
    std::error_code OpenChild(Folder parent, const platform::NativeText& name,
                              Folder& child) override;
    std::optional<platform::FileIdentity> FolderIdentity(Folder folder) override;
    platform::VolumeTraits FolderTraits(Folder folder) override;
    std::vector<platform::NativeText> ListNames(Folder folder) override;
    bool WasMade(Folder folder) const override { return m_records[folder].made; }
    std::optional<platform::EntryInfo> InspectSource(const platform::NativeText& source) override;
    std::optional<platform::FileIdentity>
    SourceFolderIdentity(const platform::NativeText& source) override;
    std::error_code MoveInto(const platform::NativeText& source, Folder folder,
                             const platform::NativeText& name) override;
    std::error_code MoveCompanionInto(const platform::NativeText& source, Folder folder,
                                      const platform::NativeText& name) override;
    std::optional<platform::FileStamp> LastPlaced() const override { return m_lastPlaced; }
    std::optional<std::uint64_t> LastFingerprint() const override { return m_lastFingerprint; }
    std::size_t Unsettled() const override { return m_waiting.size() + m_settled.size(); }
    bool ShouldSettle() const override;
    std::vector<SettledMove> Settle() override;

private:
    struct Record {
        static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
        std::size_t parent = kNoParent;
        platform::NativeText name; // the full path for the target itself
        // Asked of the system only when needed: to tell whether a file is
        // already in place, and before the folder is closed, so that a
        // folder entered again can be checked to be the same.
        std::optional<platform::FileIdentity> identity;
        // Made by this run: nothing can stand inside it yet.
        bool made = false;
        // What its volume is like, asked once.
        std::optional<platform::VolumeTraits> traits;
        platform::CFolder handle;
        std::list<Folder>::iterator lastUse;
    };

    struct WaitingMove {
        platform::CUnsettledCopy::Waiting copy;
        // Its name as a volume that ignores case compares it.
        std::wstring caseKey;
    };

    Folder Add(Record record);
    std::error_code Move(const platform::NativeText& source, Folder folder,
                         const platform::NativeText& name, bool mayWait);
    // Whether a waiting move takes the name in the folder, case ignored
    // (CaseKey): on a volume that tells case apart that only settles a batch
    // early.
    bool Waits(Folder folder, const platform::NativeText& name) const;
    void SettleWaiting();
    // The open handle of a folder, entered again when it was closed.
    const platform::CFolder* Handle(Folder folder, std::error_code& ec);
    void MarkUsed(Folder folder);
    void CloseLeastRecentlyUsed();
    // The folder's path as it was entered, from the target down.
    std::filesystem::path PathOf(Folder folder) const;

    std::size_t m_maxOpen;
    std::vector<Record> m_records;
    // The open folders, the most recently used first.
    std::list<Folder> m_open;
    std::optional<platform::FileStamp> m_lastPlaced;
    std::optional<std::uint64_t> m_lastFingerprint;
    bool m_settleLater;
    std::size_t m_maxWaiting;
    std::vector<WaitingMove> m_waiting;
    std::uint64_t m_waitingBytes = 0;
    // Settled before Settle was asked (a name was wanted again), not yet told.
    std::vector<SettledMove> m_settled;
};
