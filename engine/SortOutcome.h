#pragma once

// How a sorting run ended, so that a front end can tell its user (and its
// caller, through an exit status) whether every file was dealt with.
enum class SortOutcome {
    Finished,       // every phase ran; each file has its line
    Stopped,        // a stop was asked for; the run ended between two files
    PathListFailed, // the path list file could not be made or written
    JournalFailed,  // the run's journal could not be made or written
};
