#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The rule by which Windows takes a name as one entry of a folder. It holds
// on every volume of a Windows filesystem (FAT, exFAT, NTFS, a network share),
// whatever system the volume is written from, since a name it breaks cannot
// be opened once the volume is back on Windows.
namespace platform {

// False for an empty name, "." and "..", a control character or one of
// < > : " / \ | ? *, a dot or a space at the end, a device name ("CON",
// "nul.mp3", "COM1.txt"), and a name over 255 UTF-16 units.
bool IsWindowsName(std::wstring_view name);

// How many UTF-16 units the text takes: a character beyond the basic plane
// takes two.
std::size_t Utf16Length(std::wstring_view text);

// The text as Windows compares names that differ only in case: each
// character in its upper case form, by the simple one-to-one mapping.
std::wstring FoldNameCase(std::wstring_view name);

} // namespace platform
