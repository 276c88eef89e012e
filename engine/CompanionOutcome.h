#pragma once

#include "platform/PathText.h"

#include <string>

// What became of one companion file (a cover, lyrics, a cue sheet) or of the
// companions of one folder.
enum class CompanionEvent {
    Moved,        // moved into the folder of its music
    Failed,       // the move failed; it stays
    Taken,        // its name is taken by another file there; it stays
    AlreadyThere, // the same bytes stand there already; the source stays too
    LeftMixed,    // the folder's songs went to several folders; its companions stay
    LeftBySongs,  // some of the folder's songs stay; its companions stay with them
    Updated,      // the names in a moved cue sheet or playlist were brought up to date
    UpdateFailed, // they could not be
    Unwritable,   // some new name has no form in the list's encoding; that name stays
};

struct CompanionOutcome {
    CompanionEvent event = CompanionEvent::Failed;
    // The companion's former path; for LeftMixed and LeftBySongs the folder.
    platform::NativeText source;
    // The folder it went to (or would have gone to).
    platform::NativeText folder;
    // Its full new path, once it has one.
    platform::NativeText destination;
};

// The run's log line of one outcome, in the style of the songs' lines.
std::wstring FormatCompanionLine(const CompanionOutcome& outcome);
// The dry run's line: "SOURCE" -> "DESTINATION" for a move, as for songs, and
// the log line for everything else.
std::wstring FormatCompanionDryLine(const CompanionOutcome& outcome);
