#pragma once

#include <system_error>

// Windows-only helpers of the Win32 siblings; nothing outside platform/
// includes this header.
namespace platform {

// A Win32 error code as a portable error: the codes that have a POSIX
// counterpart become std::errc values, so that callers and tests compare
// with the same conditions on every system; any other code keeps its
// system value.
std::error_code Win32Error(unsigned long code);
std::error_code LastWin32Error();

} // namespace platform
