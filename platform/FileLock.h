#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform {

// The locks by which runs of this program tell a file of a live run (its
// journal, a copy it is making) from one that a run left behind when it
// ended or was killed. A lock lives as long as the open handle it was taken
// through, and the system lets it go when the process ends, however it ends.
// Two handles of one process exclude each other as two processes do. Only
// this program's runs look at these locks; they keep no other program out.

// Takes the exclusive lock of the file through an open handle (a descriptor
// open for writing on POSIX, a HANDLE open for reading or writing on
// Windows). False when another handle holds a lock on the file.
bool LockOpenFile(std::intptr_t handle);

// True when some handle, of any process, holds a lock on the file.
bool IsFileLocked(const std::filesystem::path& path);

// An existing file opened for writing and locked for as long as this object
// holds it: a run's journal taken over from a run that is gone.
class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;

    // std::errc::device_or_resource_busy when another handle holds the lock
    // (or, on Windows, holds the file open for writing).
    std::error_code Acquire(const std::filesystem::path& path);
    bool IsHeld() const { return m_handle != -1; }
    void Release();

private:
    std::intptr_t m_handle = -1;
};

} // namespace platform
