#include "journal/CPendingMoves.h"

#include "journal/JournalContents.h"
#include "journal/JournalFolder.h"

#include <algorithm>
#include <utility>

namespace {

// An undo that looked at the move has settled it either way.
bool IsOpenMove(const JournalEntry& entry) {
    return entry.action == JournalAction::Move && entry.state == ActionState::Intended &&
           entry.undo == UndoResult::None && !entry.undoIntended;
}

bool HasOpenMove(const JournalContents& run) {
    return std::any_of(run.entries.begin(), run.entries.end(), IsOpenMove);
}

} // namespace

CPendingMoves::CPendingMoves(std::filesystem::path folder, std::filesystem::path exclude)
    : m_folder(std::move(folder)), m_exclude(std::move(exclude)) {}

void CPendingMoves::Load() {
    m_loaded = true;
    for (const std::filesystem::path& file : ListJournals(m_folder)) {
        // A journal closed by its writer has no open intent: only those of
        // runs that were killed are read.
        if (file != m_exclude && !IsJournalClosed(file)) {
            Take(file);
        }
    }
}

// A first reading, without the lock, passes over the journals with nothing
// open, among them that of a run just starting, which is never held up by
// this look. The lock is then taken and the journal read again under it:
// what it says then is final.
bool CPendingMoves::Take(const std::filesystem::path& file) {
    std::error_code ec;
    const std::optional<JournalContents> first = ReadJournal(file, ec);
    if (!first || !HasOpenMove(*first)) {
        return false;
    }
    platform::CFileLock lock;
    if (lock.Acquire(file)) {
        return false;
    }
    const std::optional<JournalContents> run = ReadJournal(file, ec);
    if (!run || !HasOpenMove(*run)) {
        return false;
    }
    for (const JournalEntry& entry : run->entries) {
        if (IsOpenMove(entry)) {
            m_moves.emplace(entry.path, entry.destination);
        }
    }
    m_held.push_back(std::move(lock));
    return true;
}

bool CPendingMoves::Contains(const platform::NativeText& source,
                             const platform::NativeText& destination) {
    if (!m_loaded) {
        Load();
    }
    return m_moves.contains({source, destination});
}
