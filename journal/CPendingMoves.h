#pragma once

#include "platform/FileLock.h"
#include "platform/PathText.h"

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

// The moves that earlier runs announced but never confirmed, as their
// journals tell: a run killed in the middle of a move across volumes leaves
// the file at both places, with such an intent as the only evidence of what
// happened. The journals are read once, on the first question, and only
// those that their writer did not close.
//
// A journal counts only when its writer is provably gone: a run holds its
// journal locked for as long as it runs, and the system lets the lock go
// when the process ends, killed or not. A journal still held belongs to a
// run at work, whose open intents are moves going on right now; it is passed
// over. A journal that is read is held from then on, until this object goes,
// so that no other run or undo acts on the same moves meanwhile.
class CPendingMoves {
public:
    // exclude is the journal of the run that asks, which is read no further.
    CPendingMoves(std::filesystem::path folder, std::filesystem::path exclude);

    // True when some journal holds an unconfirmed move from exactly this
    // source to exactly this destination.
    bool Contains(const platform::NativeText& source, const platform::NativeText& destination);

private:
    void Load();
    // Adds the open intents of one journal; false when it has none.
    bool Take(const std::filesystem::path& file);

    std::filesystem::path m_folder;
    std::filesystem::path m_exclude;
    bool m_loaded = false;
    std::set<std::pair<platform::NativeText, platform::NativeText>> m_moves;
    std::vector<platform::CFileLock> m_held;
};
