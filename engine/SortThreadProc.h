#pragma once

#include "engine/CSortRunHost.h"
#include "engine/SortOutcome.h"

#include <vector>

class CTrackOrganizer;

// The body of one sorting run: collects the host's sources, plans and moves
// every tagged music file, asks whether the emptied source folders are to be
// removed, and logs a line before and after every phase. The organizer must
// have been prepared with OpenPathList and the run's settings.
//
// Before anything is moved, the run starts its journal (see CJournalWriter) in
// the user's journal folder, unless the user opted out; a journal that
// cannot be made, or whose folder lies inside the target or a source, ends
// the run there with a line that says so. The journal is on disk before the
// host hears that the run is over.
//
// Once a stop has been asked for, the run never again waits for its host: it
// asks no question, reads no source row, and its last line goes through the
// organizer's log sink, which does not block. The host is told the run is over
// in every case.
SortOutcome SortThreadProc(CTrackOrganizer& organizer, CSortRunHost& host);

// The collecting phase alone: every source row in list order, a folder row
// scanned, a file row taken as it is, until a stop is asked for; the path
// list then holds every path collected. Returns the number of rows read at
// the start; the rows themselves go to read when it is given.
int CollectSources(CTrackOrganizer& organizer, CSortRunHost& host,
                   std::vector<SortSource>* read = nullptr);
