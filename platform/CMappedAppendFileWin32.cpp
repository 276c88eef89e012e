/*
 * Keeps a growing file behind a Windows mapping object and one view of it. Create and Open hand a
 * fresh handle to Adopt for locking, StartAt may set the end while no view exists, and Grow
 * replaces mapping and view when Append runs out of room. Grow, Finish and SyncData take
 * m_viewLock around the view, because SyncData may run on another thread. Finish flushes and drops
 * the view before it cuts the file to m_used.
 */
#include "platform/CMappedAppendFile.h"
#include "platform/FileLock.h"
#include "platform/Win32Error.h"
#include "platform/Win32Path.h"

#include <windows.h>

namespace platform {
namespace {

constexpr std::uint64_t kChunk = 1 << 20;

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// SetEndOfFile works at the current file position, hence the move first. The move disturbs no
// append, since those go through the view.
bool SetLength(HANDLE file, std::uint64_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

} // namespace

// A file held by another handle is let go at once: its writer is at work.
std::error_code CMappedAppendFile::Adopt(std::intptr_t handle) {
    HANDLE file = AsHandle(handle);
    LARGE_INTEGER size{};
    if (!LockOpenFile(handle)) {
        CloseHandle(file);
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    if (!GetFileSizeEx(file, &size)) {
        // Read before CloseHandle, which may replace the thread's last error.
        const std::error_code ec = LastWin32Error();
        CloseHandle(file);
        return ec;
    }
    m_handle = handle;
    m_used = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

std::error_code CMappedAppendFile::Create(const std::filesystem::path& path) {
    Close();
    HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastWin32Error();
    }
    return Adopt(reinterpret_cast<std::intptr_t>(file));
}

// A file that another handle holds open for writing is refused by the
// sharing asked for here, as a lock would refuse it.
std::error_code CMappedAppendFile::Open(const std::filesystem::path& path) {
    Close();
    // Others may still read the file while it is open here. The reparse flag opens a link itself
    // instead of following it to its target.
    HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_SHARING_VIOLATION
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : Win32Error(code);
    }
    return Adopt(reinterpret_cast<std::intptr_t>(file));
}

std::error_code CMappedAppendFile::StartAt(std::uint64_t usedLength) {
    // Windows refuses to shorten a file that has a mapping open, so the end must be set before
    // Grow makes one.
    if (!IsOpen() || m_view != nullptr) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    HANDLE file = AsHandle(m_handle);
    LARGE_INTEGER size{};
    // A length past the end of the file is refused, not filled with zeros; a failing system call
    // gives the same code.
    if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) < usedLength ||
        !SetLength(file, usedLength)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    m_used = usedLength;
    return {};
}

void CMappedAppendFile::Unmap() {
    if (m_view != nullptr) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    // The mapping object is a handle apart from the view and is closed on its own; -1 means there
    // is none.
    if (m_mapping != -1) {
        CloseHandle(AsHandle(m_mapping));
        m_mapping = -1;
    }
    m_mapped = 0;
}

// A mapping object of the new size grows the file; the whole file is then
// mapped again, so a record never straddles two views.
bool CMappedAppendFile::Grow(std::uint64_t needed) {
    const std::uint64_t size = (needed + kChunk - 1) / kChunk * kChunk;
    // Held from Unmap until the new view is stored, so that SyncData never flushes an address
    // already unmapped.
    const std::lock_guard lock(m_viewLock);
    Unmap();
    // The size is passed as two 32-bit halves: 4296015872 (4 GiB and 1 MiB) becomes 1 and 1048576.
    HANDLE mapping = CreateFileMappingW(AsHandle(m_handle), nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
    // This call reports failure as null, not INVALID_HANDLE_VALUE. Unmap has left m_mapped at 0,
    // so the next Append that brings bytes tries Grow again.
    if (mapping == nullptr) {
        return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(size));
    if (view == nullptr) {
        CloseHandle(mapping);
        return false;
    }
    m_mapping = reinterpret_cast<std::intptr_t>(mapping);
    m_view = static_cast<char*>(view);
    m_mapped = size;
    return true;
}

// The pages written through the view reach the file only by a flush of the
// view; the file's buffers are then put on disk.
std::error_code CMappedAppendFile::SyncData() {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    {
        const std::lock_guard lock(m_viewLock);
        // A length of 0 flushes from the start of the view to the end of the mapping.
        if (m_view != nullptr && !FlushViewOfFile(m_view, 0)) {
            return LastWin32Error();
        }
    }
    // Done outside the lock, so a Grow on the appending thread waits for the view's flush but not
    // for this one.
    if (!FlushFileBuffers(AsHandle(m_handle))) {
        return LastWin32Error();
    }
    return {};
}

std::error_code CMappedAppendFile::Finish() {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    std::error_code ec;
    {
        const std::lock_guard lock(m_viewLock);
        if (m_view != nullptr && !FlushViewOfFile(m_view, 0)) {
            ec = LastWin32Error();
        }
        // Without this the cut below would fail. The handle and m_used stay, so a later Append
        // would map the file anew.
        Unmap();
    }
    HANDLE file = AsHandle(m_handle);
    if (!SetLength(file, m_used) && !ec) {
        ec = LastWin32Error();
    }
    if (!FlushFileBuffers(file) && !ec) {
        ec = LastWin32Error();
    }
    return ec;
}

std::error_code CMappedAppendFile::Close() {
    if (!IsOpen()) {
        return {};
    }
    // The handle is released even when Finish fails; its error is handed back after the state is
    // reset.
    const std::error_code ec = Finish();
    CloseHandle(AsHandle(m_handle));
    m_handle = -1;
    m_used = 0;
    return ec;
}

} // namespace platform
