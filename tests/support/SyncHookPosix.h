#pragma once

#include <functional>

// Reaches into the moments at which the program puts data on disk, by
// standing in for the C library's fsync and fdatasync in the test program
// that links this (the program's own calls then come here first, and go on
// to the system as before).

// Runs the action once, the next time any thread puts a folder on disk
// (fsync of a folder), before that call goes on. A move across filesystems
// does this right after it has put its copy in place and before it touches
// the source: the moment at which another program, or a second run, meets
// the file at both places.
void OnNextFolderSync(std::function<void()> action);

// The same for the next time a regular file is put on disk (fsync of a
// file): a move across filesystems does this while its private copy is
// still under its hidden name, before the copy is renamed into place.
void OnNextFileSync(std::function<void()> action);

// How many times fdatasync has been called in this process so far.
int DataSyncCount();
