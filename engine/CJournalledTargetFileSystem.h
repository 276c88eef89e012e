#pragma once

#include "engine/CTargetFileSystem.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CPendingMoves;
class CJournalWriter;

// Puts every folder the run opens or makes and every move it tries into the
// run's journal, around the same calls to the disk: an intent before, the
// outcome after. The move decision stays the same; this only records.
//
// When a move finds its destination taken, and an earlier run that is gone
// left an unconfirmed intent for exactly this move (CPendingMoves), and the
// destination is a copy of the source (another file of the same size, time
// and bytes), that earlier move was cut off between putting the copy in
// place and removing the source: it is finished here (the source goes) and
// counts as this move. The source is compared and removed through one handle
// (platform::RemoveDuplicate), never by its path after a look by path.
class CJournalledTargetFileSystem : public CTargetFileSystem {
public:
    CJournalledTargetFileSystem(CTargetFileSystem& inner, CJournalWriter& journal,
                                CPendingMoves* pending);

    std::error_code OpenTarget(const std::filesystem::path& target, Folder& folder) override;
    std::error_code OpenChild(Folder parent, const platform::NativeText& name,
                              Folder& child) override;
    std::optional<platform::FileIdentity> FolderIdentity(Folder folder) override;
    platform::VolumeTraits FolderTraits(Folder folder) override;
    std::vector<platform::NativeText> ListNames(Folder folder) override;
    bool WasMade(Folder folder) const override { return m_inner.WasMade(folder); }
    std::optional<platform::EntryInfo> InspectSource(const platform::NativeText& source) override;
    std::optional<platform::FileIdentity>
    SourceFolderIdentity(const platform::NativeText& source) override;
    std::error_code MoveInto(const platform::NativeText& source, Folder folder,
                             const platform::NativeText& name) override;
    std::error_code MoveCompanionInto(const platform::NativeText& source, Folder folder,
                                      const platform::NativeText& name) override;
    void ExpectSong(const std::optional<SeenContent>& seen) override { m_song = seen; }
    std::optional<platform::FileStamp> LastPlaced() const override { return m_inner.LastPlaced(); }
    std::optional<std::uint64_t> LastFingerprint() const override {
        return m_inner.LastFingerprint();
    }
    std::size_t Unsettled() const override { return m_inner.Unsettled(); }
    bool ShouldSettle() const override { return m_inner.ShouldSettle(); }
    // A move that waits has its intent recorded when it begins and its
    // outcome when it is settled.
    std::vector<SettledMove> Settle() override;

private:
    std::error_code Opened(std::error_code ec, std::uint64_t id, Folder folder,
                           platform::NativeText path);
    std::error_code Move(const platform::NativeText& source, Folder folder,
                         const platform::NativeText& name, bool companion);
    std::optional<std::uint64_t>
    FingerprintOfPlaced(const platform::NativeText& destination,
                        const std::optional<platform::FileStamp>& placed, bool companion) const;
    bool FinishEarlierMove(const platform::NativeText& source,
                           const platform::NativeText& destination);
    const platform::NativeText& PathOf(Folder folder) const;

    struct WaitingMove {
        std::uint64_t id = 0;
        platform::NativeText destination;
        bool companion = false;
    };

    void RecordDone(std::uint64_t id, const platform::NativeText& destination,
                    std::optional<platform::FileStamp> placed,
                    std::optional<std::uint64_t> fingerprint, bool companion);

    CTargetFileSystem& m_inner;
    CJournalWriter& m_journal;
    CPendingMoves* m_pending;
    // The path of every folder handed out, by its number.
    std::unordered_map<Folder, platform::NativeText> m_paths;
    // The song the moves at hand take, as its tags were read.
    std::optional<SeenContent> m_song;
    // The moves the inner file system has yet to settle, in their order.
    std::vector<WaitingMove> m_waiting;
};
