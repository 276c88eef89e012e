#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text in the legacy multi-byte encoding that older tags carry. On Windows
// that is the system's ANSI code page. Other systems have none; our users
// write Simplified Chinese, so there the stand-in is GB18030 (a superset of
// GBK, code page 936). The environment variable TUNEBRISK_CODEPAGE names
// another encoding.
namespace platform {

// The stand-in for the ANSI code page where the system has none.
inline constexpr std::string_view kDefaultLegacyCodePage = "GB18030";

// The encoding used when TUNEBRISK_CODEPAGE is unset, empty or unknown: on
// Windows the ANSI code page by its number (such as "CP936"), elsewhere
// kDefaultLegacyCodePage.
std::string SystemLegacyCodePage();

// Decodes bytes with the process's legacy code page; decoding never fails.
// Byte sequences that are not valid there become U+FFFD on POSIX; on Windows
// they become what the system's decoder makes of them, as for every other
// program there. Safe to call from any thread.
std::wstring DecodeLegacyText(std::string_view bytes);

// The encoding chosen for this process, read from TUNEBRISK_CODEPAGE on first
// use. An unknown name falls back to the default with one warning on stderr.
const std::string& LegacyCodePageName();

// Picks the encoding for a setting value (null when unset). When the value
// names no known encoding, the default is returned and `warning` says why.
std::string ChooseLegacyCodePage(const char* setting, std::string& warning);

// The encodings known to decode each byte below 0x80 to the character of the
// same code, whatever bytes stand around it (stateless, ASCII-compatible
// encodings such as GB18030, BIG5 and the Windows code pages). Text made only
// of such bytes then needs no converter at all.
std::span<const std::string_view> AsciiTransparentCodePages();
// True when the name is one of those, in any case.
bool IsAsciiTransparent(std::string_view codePage);

// True when the system can decode the named encoding. Windows also takes a
// code page number ("936", "CP936").
bool IsCodePageKnown(const std::string& codePage);

// Decodes with a named encoding; nullopt when the name is unknown. Invalid
// sequences are treated as DecodeLegacyText treats them.
std::optional<std::wstring> DecodeCodePageText(std::string_view bytes, const std::string& codePage);

} // namespace platform
