#pragma once

#include "platform/LegacyCodePage.h"

#include <optional>
#include <string>
#include <string_view>

// Writing text back in the legacy encoding it was read in, so that a file
// whose text was decoded with one of the detected encodings can be changed
// in a few names and keep its encoding everywhere else.
namespace platform {

// The bytes of the text in the encoding; nullopt when a character has no
// form there (or the system lacks the converter): a name must never be
// written with a stand-in character. Ascii takes only characters below 0x80,
// Utf8 any text; `Forced` is not written.
std::optional<std::string> EncodeLegacyText(std::wstring_view text, LegacyEncoding encoding);

// The same for the code pages among the candidates (Gb18030, Big5, ShiftJis,
// Windows1252), exactly as DecodeSystemCodePage reads them. OS-specific: on
// POSIX iconv's GB18030, CP950, CP932 and CP1252, on Windows
// WideCharToMultiByte with code pages 54936 (936 where that is missing),
// 950, 932 and 1252, never with a best-fit character.
std::optional<std::string> EncodeSystemCodePage(std::wstring_view text, LegacyEncoding encoding);

} // namespace platform
