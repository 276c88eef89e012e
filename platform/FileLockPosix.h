#pragma once

// The POSIX locks of FileLock.h, for the siblings that work on descriptors.
// They are the system's open file description locks: held by one open of a
// file, not by the process, so that two opens in one process exclude each
// other and a lock goes only when the last descriptor of its open is closed.
namespace platform {

// The exclusive lock of the whole file, through a descriptor open for
// writing; false when another open holds any lock on it.
bool LockForWriting(int fd);

// Makes a file this open's alone among the runs of this program, through a
// descriptor open for reading only (a source need not be writable to be
// moved): a shared lock is taken, then kept only when no other open holds a
// lock of either kind. Two runs that claim the file at one moment may both
// give up; neither goes on while the other holds it.
bool ClaimForReading(int fd);

} // namespace platform
