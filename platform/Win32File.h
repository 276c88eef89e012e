#pragma once

#include <windows.h>

// Windows-only helpers of the Win32 siblings; nothing outside platform/
// includes this header.
namespace platform {

// Deletes the file through an open handle (which needs DELETE and
// FILE_WRITE_ATTRIBUTES access), so that exactly the file that was looked at
// goes, whatever has happened to its name meanwhile. A read-only file loses
// that attribute first: on POSIX the mode of a file does not stop its
// removal either.
bool DeleteOpenedFile(HANDLE handle, DWORD attributes);

} // namespace platform
