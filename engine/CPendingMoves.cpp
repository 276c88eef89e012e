#include "engine/CPendingMoves.h"

#include "engine/JournalFolder.h"
#include "engine/RunJournal.h"

#include <utility>

CPendingMoves::CPendingMoves(std::filesystem::path folder, std::filesystem::path exclude)
    : m_folder(std::move(folder)), m_exclude(std::move(exclude)) {}

void CPendingMoves::Load() {
    m_loaded = true;
    for (const std::filesystem::path& file : ListJournals(m_folder)) {
        // A journal closed by its writer has no open intent: only those of
        // runs that were killed are read.
        if (file == m_exclude || IsJournalClosed(file)) {
            continue;
        }
        std::error_code ec;
        const std::optional<RunJournal> run = ReadRunJournal(file, ec);
        if (!run) {
            continue;
        }
        for (const JournalEntry& entry : run->entries) {
            // An undo that looked at the move has settled it either way.
            if (entry.action == JournalAction::Move && entry.state == ActionState::Intended &&
                entry.undo == UndoResult::None && !entry.undoIntended) {
                m_moves.emplace(entry.path, entry.destination);
            }
        }
    }
}

bool CPendingMoves::Contains(const platform::NativeText& source,
                             const platform::NativeText& destination) {
    if (!m_loaded) {
        Load();
    }
    return m_moves.contains({source, destination});
}
