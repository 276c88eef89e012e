#pragma once

class CConsoleSortHost;
class CTrackOrganizer;

// Collects and plans like a run, then runs the move decision over a simulated
// disk and prints where every tagged file would go, one line per file:
// "SOURCE" -> "DESTINATION", or "SOURCE" -> 失败. Nothing on disk changes
// (the path list file aside). Returns the process exit code.
int RunDry(CTrackOrganizer& organizer, CConsoleSortHost& host);
