#pragma once

#include "platform/PathText.h"

#include <system_error>

// Where one planned file stands after its move step.
enum class MovePlace {
    None,     // still at its source: neither place could take it
    Planned,  // its planned folder, under its new name
    Fallback, // the fallback folder "其他", under its present name
};

// The result of the move step for one track entry: what the log line says,
// and, for a record of what was done, the exact place and why a place was
// passed over.
struct MoveOutcome {
    MovePlace place = MovePlace::None;
    // The file stood at that place already (a library sorted a second time);
    // nothing was moved.
    bool alreadyThere = false;
    // The file's full path at its place; empty while it is still at its
    // source. Paths are kept in the system's own form, as in TrackEntry.
    platform::NativeText destination;
    // The folder the log line names: the entry's planned folder as planned,
    // or the fallback folder.
    platform::NativeText shownFolder;
    // Why the planned place was not taken; clear when it was.
    std::error_code plannedReason;
    // Why the fallback could not take the file either; only with place None.
    std::error_code fallbackReason;

    bool Succeeded() const { return place != MovePlace::None; }
};
