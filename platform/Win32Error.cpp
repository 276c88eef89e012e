/*
 * Folds several Win32 codes into one portable condition, so a caller compares with a single
 * std::errc value where Windows distinguishes causes; a missing file and a missing folder, for
 * example, both read as no_such_file_or_directory.
 */
#include "platform/Win32Error.h"

#include <windows.h>

namespace platform {

std::error_code Win32Error(unsigned long code) {
    switch (code) {
    case ERROR_SUCCESS:
        // The empty code converts to false, so success passes a plain if (ec) test.
        return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::make_error_code(std::errc::file_exists);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_NOT_SAME_DEVICE:
        return std::make_error_code(std::errc::cross_device_link);
    case ERROR_DIRECTORY:
        return std::make_error_code(std::errc::not_a_directory);
    case ERROR_DIR_NOT_EMPTY:
        return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return std::make_error_code(std::errc::invalid_argument);
    case ERROR_FILENAME_EXCED_RANGE:
        return std::make_error_code(std::errc::filename_too_long);
    case ERROR_INVALID_HANDLE:
        return std::make_error_code(std::errc::bad_file_descriptor);
    case ERROR_NOT_SUPPORTED:
        return std::make_error_code(std::errc::not_supported);
    default:
        // The number survives with the system category: ERROR_NOT_READY stays 21 and its message
        // still comes from Windows.
        return {static_cast<int>(code), std::system_category()};
    }
}

// Call this directly after the failed function, since another API call in between may overwrite
// the thread's last error.
std::error_code LastWin32Error() {
    return Win32Error(GetLastError());
}

} // namespace platform
