#include "platform/FileLock.h"
#include "platform/Win32Error.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <utility>
#include <windows.h>

namespace platform {
namespace {

// The lock covers one byte far beyond any end of file: a byte range locked
// on Windows cannot be read through other handles, and the journal's bytes
// must stay readable while its run goes on. Locking past the end is allowed.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool Lock(HANDLE handle, DWORD flags) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(handle, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void Unlock(HANDLE handle) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &at);
}

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

bool LockOpenFile(std::intptr_t handle) {
    return Lock(AsHandle(handle), LOCKFILE_EXCLUSIVE_LOCK);
}

bool IsFileLocked(const std::filesystem::path& path) {
    const Win32Handle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    if (!file.IsValid()) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    if (!Lock(file.Get(), 0)) {
        return true;
    }
    Unlock(file.Get());
    return false;
}

CFileLock::~CFileLock() {
    Release();
}

CFileLock::CFileLock(CFileLock&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

// Opened as a run's journal is, sharing only reading: a live run that holds
// the file open for writing already keeps this open out.
std::error_code CFileLock::Acquire(const std::filesystem::path& path) {
    Release();
    Win32Handle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
        const DWORD code = GetLastError();
        return code == ERROR_SHARING_VIOLATION
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : Win32Error(code);
    }
    if (!Lock(file.Get(), LOCKFILE_EXCLUSIVE_LOCK)) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    m_handle = reinterpret_cast<std::intptr_t>(file.Release());
    return {};
}

void CFileLock::Release() {
    if (m_handle != -1) {
        CloseHandle(AsHandle(std::exchange(m_handle, -1)));
    }
}

} // namespace platform
