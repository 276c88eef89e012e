#pragma once

#include "engine/SortOutcome.h"

class CSortRunHost;
class CTrackOrganizer;

// A run that changes nothing: collects and plans like SortThreadProc, then
// runs the move decision over a simulated disk and posts, through the
// organizer's log sink, where every tagged file would go, one line per file:
// "SOURCE" -> "DESTINATION", or "SOURCE" -> 失败. No file is touched and no
// journal is written (the path list file aside). The organizer must have been
// prepared with OpenPathList and the run's settings; a stop asked for ends
// it between two files. The host hears the progress as in a run and is told
// at the end, in every case, with OnSortDone.
SortOutcome DryRunThreadProc(CTrackOrganizer& organizer, CSortRunHost& host);
