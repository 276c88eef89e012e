#pragma once

class CSortRunHost;
class CTrackOrganizer;

// The body of one sorting run: collects the host's sources, plans and moves
// every tagged music file, asks whether the emptied source folders are to be
// removed, and logs a line before and after every phase. The organizer must
// have been prepared with OpenPathList and the run's settings. Returns 0.
int SortThreadProc(CTrackOrganizer& organizer, CSortRunHost& host);
