#pragma once

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"

#include <optional>
#include <string>
#include <system_error>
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

// True for a reparse point that names another place: a symbolic link, a
// junction, a mount point. Other reparse points (files kept in the cloud,
// deduplicated files) are ordinary files and folders to the user.
bool IsLinkReparse(DWORD attributes, DWORD reparseTag);

// What an open handle is, as EntryInfo says it.
std::optional<EntryInfo> EntryInfoOf(HANDLE handle);
// The stamp of an open handle.
std::optional<FileStamp> StampOfOpened(HANDLE handle);

// Opens a name inside a folder that is held open, through the native call
// that takes the folder's handle, so the name is looked up in that very
// folder whatever happens to the path that led to it. A link at the name is
// opened itself, never followed. created tells whether the entry was made.
HANDLE OpenInFolder(HANDLE folder, NativeView name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, bool& created, std::error_code& ec);

// Renames an open file to the name inside a folder that is held open, and
// never replaces anything there.
std::error_code RenameIntoFolder(HANDLE file, HANDLE folder, NativeView name);

// The path of the folder a handle holds, for the calls that take a path.
std::optional<std::wstring> PathOfHandle(HANDLE handle);

} // namespace platform
