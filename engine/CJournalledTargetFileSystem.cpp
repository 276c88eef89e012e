/*
 * Wraps another target file system and writes a journal around its calls. Opening a folder or
 * moving a file first records an intent, which yields an id; the outcome is then recorded under
 * that id as done or refused. Without an id the inner call is not made. Moves that the inner file
 * system holds back wait here in the order they began and get their outcome in Settle. The path of
 * a folder is remembered when it is opened, so it must be opened through this object before
 * anything is moved into it.
 */
#include "engine/CJournalledTargetFileSystem.h"

#include "journal/CJournalWriter.h"
#include "journal/CPendingMoves.h"
#include "platform/DuplicateFile.h"
#include "platform/FileContent.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <utility>

namespace fs = std::filesystem;

namespace {

using NativeChar = platform::NativeText::value_type;

platform::NativeText Join(const platform::NativeText& folder, const platform::NativeText& name) {
    platform::NativeText path = folder;
    // Both signs are checked because a path may end in a slash even where the preferred separator
    // is another one: "out/" and "a.mp3" give "out/a.mp3".
    if (!path.empty() && path.back() != NativeChar('/') &&
        path.back() != fs::path::preferred_separator) {
        path.push_back(fs::path::preferred_separator);
    }
    path += name;
    return path;
}

// A missing id carries no reason with it, so a failed intent is reported with this one code
// whatever the cause.
std::error_code JournalFailed() {
    return std::make_error_code(std::errc::no_space_on_device);
}

} // namespace

CJournalledTargetFileSystem::CJournalledTargetFileSystem(CTargetFileSystem& inner,
                                                         CJournalWriter& journal,
                                                         CPendingMoves* pending)
    : m_inner(inner), m_journal(journal), m_pending(pending) {}

const platform::NativeText& CJournalledTargetFileSystem::PathOf(Folder folder) const {
    // Static, so that the reference returned for an unknown folder number outlives the call.
    static const platform::NativeText kNone;
    const auto found = m_paths.find(folder);
    return found == m_paths.end() ? kNone : found->second;
}

std::error_code CJournalledTargetFileSystem::Opened(std::error_code ec, std::uint64_t id,
                                                    Folder folder, platform::NativeText path) {
    // The intent is closed as refused and no path is kept, as the folder number cannot be relied
    // on after an error.
    if (ec) {
        m_journal.Refused(id);
        return ec;
    }
    // Whether the run made the folder can be asked only now, after the opening has filled in its
    // number.
    m_journal.FolderDone(id, m_inner.WasMade(folder));
    m_paths[folder] = std::move(path);
    return {};
}

// Whether the folder is there yet is looked at once, for the folders that
// the run may make where it did not make the parent: inside a folder the run
// made, nothing can stand yet, and an undo knows that from the parent.
std::error_code CJournalledTargetFileSystem::OpenTarget(const fs::path& target, Folder& folder) {
    // The look at the disk has to come before the opening, which may make the folder itself.
    const auto id = m_journal.FolderIntent(target.native(), !platform::PathExists(target));
    if (!id) {
        return JournalFailed();
    }
    const std::error_code ec = m_inner.OpenTarget(target, folder);
    return Opened(ec, *id, folder, target.native());
}

std::error_code CJournalledTargetFileSystem::OpenChild(Folder parent,
                                                       const platform::NativeText& name,
                                                       Folder& child) {
    // Built from the remembered path of the parent, so paths grow level by level from the one
    // given to OpenTarget.
    platform::NativeText path = Join(PathOf(parent), name);
    const bool absent = !m_inner.WasMade(parent) && !platform::PathExists(fs::path(path));
    const auto id = m_journal.FolderIntent(path, absent);
    if (!id) {
        return JournalFailed();
    }
    const std::error_code ec = m_inner.OpenChild(parent, name, child);
    return Opened(ec, *id, child, std::move(path));
}

std::optional<platform::FileIdentity> CJournalledTargetFileSystem::FolderIdentity(Folder folder) {
    return m_inner.FolderIdentity(folder);
}

platform::VolumeTraits CJournalledTargetFileSystem::FolderTraits(Folder folder) {
    return m_inner.FolderTraits(folder);
}

std::vector<platform::NativeText> CJournalledTargetFileSystem::ListNames(Folder folder) {
    return m_inner.ListNames(folder);
}

std::optional<platform::EntryInfo>
CJournalledTargetFileSystem::InspectSource(const platform::NativeText& source) {
    return m_inner.InspectSource(source);
}

std::optional<platform::FileIdentity>
CJournalledTargetFileSystem::SourceFolderIdentity(const platform::NativeText& source) {
    return m_inner.SourceFolderIdentity(source);
}

bool CJournalledTargetFileSystem::FinishEarlierMove(const platform::NativeText& source,
                                                    const platform::NativeText& destination) {
    // Without a matching intent from an earlier run, a taken name remains an ordinary refusal and
    // the source is not touched.
    if (m_pending == nullptr || !m_pending->Contains(source, destination)) {
        return false;
    }
    return !platform::RemoveDuplicate(fs::path(source), fs::path(destination));
}

std::error_code CJournalledTargetFileSystem::MoveInto(const platform::NativeText& source,
                                                      Folder folder,
                                                      const platform::NativeText& name) {
    return Move(source, folder, name, false);
}

std::error_code CJournalledTargetFileSystem::MoveCompanionInto(const platform::NativeText& source,
                                                               Folder folder,
                                                               const platform::NativeText& name) {
    return Move(source, folder, name, true);
}

std::error_code CJournalledTargetFileSystem::Move(const platform::NativeText& source, Folder folder,
                                                  const platform::NativeText& name,
                                                  bool companion) {
    // The journal needs the full path, while the inner file system is given the folder number and
    // the name.
    const platform::NativeText destination = Join(PathOf(folder), name);
    const auto id = m_journal.MoveIntent(source, destination, companion);
    if (!id) {
        return JournalFailed();
    }
    // A rise in this count is how a move that was accepted but is still waiting is told from a
    // finished one: 2 before and 3 after means that this move waits.
    const std::size_t waitingBefore = m_inner.Unsettled();
    std::error_code ec = companion ? m_inner.MoveCompanionInto(source, folder, name)
                                   : m_inner.MoveInto(source, folder, name);
    if (!ec && m_inner.Unsettled() > waitingBefore) {
        // The caller sees success, but the journal gets no outcome yet. Its intent stays open
        // until Settle, so a run cut off before then leaves the move unconfirmed.
        m_waiting.push_back({*id, destination, companion});
        return {};
    }
    std::optional<platform::FileStamp> placed;
    std::optional<std::uint64_t> fingerprint;
    // Both values describe the latest move of the inner file system, so they are read before
    // another one can begin. For an earlier move finished here they stay empty, as the inner file
    // system did not place that file, and RecordDone takes them from the destination.
    if (!ec) {
        placed = m_inner.LastPlaced();
        fingerprint = m_inner.LastFingerprint();
    } else if (ec == std::errc::file_exists && FinishEarlierMove(source, destination)) {
        // From here on the finished earlier move is treated as a success and is recorded under the
        // id of the present intent.
        ec.clear();
    }
    if (ec) {
        m_journal.Refused(*id);
        return ec;
    }
    RecordDone(*id, destination, placed, fingerprint, companion);
    return {};
}

void CJournalledTargetFileSystem::RecordDone(std::uint64_t id,
                                             const platform::NativeText& destination,
                                             std::optional<platform::FileStamp> placed,
                                             std::optional<std::uint64_t> fingerprint,
                                             bool companion) {
    // The move names the file it put in place; only a file system that
    // cannot is asked again.
    if (!placed) {
        placed = platform::StampOf(fs::path(destination));
    }
    // Comes after the stamp has been filled in, because the choice between a known fingerprint and
    // reading the file depends on it.
    if (!fingerprint) {
        fingerprint = FingerprintOfPlaced(destination, placed, companion);
    }
    m_journal.MoveDone(id, placed, fingerprint);
}

std::vector<CTargetFileSystem::SettledMove> CJournalledTargetFileSystem::Settle() {
    std::vector<SettledMove> settled = m_inner.Settle();
    // Results and waiting moves are paired by position, both in the order the moves began. With
    // three waiting and two settled, the first two are recorded and the third moves to the front
    // for the next call.
    const std::size_t count = std::min(settled.size(), m_waiting.size());
    for (std::size_t i = 0; i < count; ++i) {
        const WaitingMove& move = m_waiting[i];
        // The failure is only recorded here; the caller finds the same error in the returned list.
        if (settled[i].error) {
            m_journal.Refused(move.id);
        } else {
            RecordDone(move.id, move.destination, settled[i].placed, settled[i].fingerprint,
                       move.companion);
        }
    }
    // Left until after the loop, which refers to the elements by index and by reference.
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(count));
    return settled;
}

// A copy across volumes took the fingerprint as it read the bytes. After a
// rename, a song that is still the file its tags were read from (same
// identity, size and time) has the fingerprint taken then; any other file is
// read for it.
std::optional<std::uint64_t>
CJournalledTargetFileSystem::FingerprintOfPlaced(const platform::NativeText& destination,
                                                 const std::optional<platform::FileStamp>& placed,
                                                 bool companion) const {
    // A move settled late may find that ExpectSong has since named another song. The stamps then
    // differ and the file is read instead. A companion skips the comparison, as the expected song
    // says nothing about its bytes.
    if (!companion && m_song && placed && *placed == m_song->stamp) {
        return m_song->fingerprint;
    }
    return ContentFingerprint(fs::path(destination));
}
