#pragma once

#include "journal/JournalContents.h"

#include <system_error>

// Taking back the rewrite of a cue sheet or playlist: the file gets the bytes
// and the time it had before, in place, so that the move that brought it
// there finds the very file it placed and can take it back too.
namespace rewriteundo {

enum class Decision {
    Nothing, // the rewrite never happened, or its bytes are back already
    Restore, // the file holds what the run wrote (or was cut off writing)
    Changed, // someone changed the file since; it stays
    Gone,    // the file is no longer there
};

Decision Examine(const JournalEntry& entry);
std::error_code Restore(const JournalEntry& entry);

} // namespace rewriteundo
