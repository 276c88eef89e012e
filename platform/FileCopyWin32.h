#pragma once

#include "platform/PathText.h"

#include <filesystem>
#include <system_error>
#include <windows.h>

namespace platform {

// The name pattern of the private copies a move across volumes makes:
// ".tunebrisk-", six letters or digits, ".part".
bool IsPrivateCopyName(const wchar_t* name);

// The move across volumes of CFolder::MoveInto. The system copies the file
// (data, attributes, times and alternate streams) to a private name in the
// destination folder while no other program may write to the source; the
// copy is put on disk, checked against the source and renamed into place
// without replace. Only then is the source deleted, through a handle opened
// without sharing, and only when it is still the file that was copied,
// unchanged in size and time; otherwise the copy is taken away again and the
// move fails with std::errc::device_or_resource_busy. An interruption at any
// moment leaves the file whole at its source, at its destination, or both.
std::error_code CopyThenRemoveSource(const std::filesystem::path& from, HANDLE toFolder,
                                     NativeView toName);

} // namespace platform
