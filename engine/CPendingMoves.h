#pragma once

#include "platform/PathText.h"

#include <filesystem>
#include <set>
#include <utility>

// The moves that earlier runs announced but never confirmed, as their
// journals tell: a run killed in the middle of a move across volumes leaves
// the file at both places, with such an intent as the only evidence of what
// happened. The journals are read once, on the first question, and only
// those that their writer did not close.
class CPendingMoves {
public:
    // exclude is the journal of the run that asks, which is read no further.
    CPendingMoves(std::filesystem::path folder, std::filesystem::path exclude);

    // True when some journal holds an unconfirmed move from exactly this
    // source to exactly this destination.
    bool Contains(const platform::NativeText& source, const platform::NativeText& destination);

private:
    void Load();

    std::filesystem::path m_folder;
    std::filesystem::path m_exclude;
    bool m_loaded = false;
    std::set<std::pair<platform::NativeText, platform::NativeText>> m_moves;
};
