#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text in the legacy encodings that older tags carry. A tag program wrote such
// text in the code page of its own system, so one collection can hold GBK,
// Big5, Shift_JIS, Windows-1252 and UTF-8 side by side. By default the tag
// readers choose among these per tag; the environment variable
// TUNEBRISK_CODEPAGE can force one encoding for all legacy text instead.
namespace platform {

// The encodings legacy text can be decoded with. `Ascii` is text of bytes
// below 0x80 only, which every candidate reads alike; `Forced` is whatever
// encoding TUNEBRISK_CODEPAGE names.
enum class LegacyEncoding : std::uint8_t {
    Ascii,
    Utf8,
    Gb18030,
    Big5,
    ShiftJis,
    Windows1252,
    Forced
};

// The candidates of automatic detection, in no particular order.
inline constexpr LegacyEncoding kDetectedEncodings[] = {
    LegacyEncoding::Utf8, LegacyEncoding::Gb18030, LegacyEncoding::Big5, LegacyEncoding::ShiftJis,
    LegacyEncoding::Windows1252};

// The value of TUNEBRISK_CODEPAGE that asks for detection, as leaving it unset
// does.
inline constexpr std::string_view kAutomaticCodePage = "auto";

// The name shown for an encoding: "ASCII", "UTF-8", "GB18030", "Big5",
// "Shift_JIS", "Windows-1252", or for `Forced` the name the setting gave.
std::string LegacyEncodingName(LegacyEncoding encoding);

// Decodes bytes with one encoding. Byte sequences that are not valid there
// become U+FFFD; decoding never fails. Safe to call from any thread.
std::wstring DecodeLegacyText(std::string_view bytes, LegacyEncoding encoding);

// The encoding TUNEBRISK_CODEPAGE forces, read on first use; nullopt when the
// encoding is chosen per tag. An unknown name gives detection, with one
// warning on stderr.
const std::optional<std::string>& ForcedLegacyCodePage();

// Reads a setting value (null when unset). Unset, empty and "auto" (in any
// case) give nullopt; an unknown name gives nullopt and `warning` says why.
std::optional<std::string> ChooseLegacyCodePage(const char* setting, std::string& warning);

// The legacy encoding of the system, which wins when two candidates fit a tag
// equally well. OS-specific: on Windows it is the ANSI code page (GetACP:
// 936 or 54936 gives Gb18030, 950 Big5, 932 ShiftJis, 1252 Windows1252,
// 65001 Utf8, anything else Windows1252); POSIX systems have no such code
// page, and ours is GB18030, the encoding of the Simplified Chinese systems
// our users tag their music on.
LegacyEncoding SystemLegacyEncoding();

// The candidates in the order in which they win ties: the system's encoding
// first, then GB18030, Big5, Shift_JIS, Windows-1252 and UTF-8.
std::span<const LegacyEncoding> LegacyEncodingPreference();

// The encodings known to decode each byte below 0x80 to the character of the
// same code, whatever bytes stand around it (stateless, ASCII-compatible
// encodings such as GB18030, BIG5 and the Windows code pages). Text made only
// of such bytes then needs no converter at all.
std::span<const std::string_view> AsciiTransparentCodePages();
// True when the name is one of those, in any case.
bool IsAsciiTransparent(std::string_view codePage);

// True when the system can decode the named encoding. OS-specific: iconv
// names on POSIX; on Windows the names of the code pages it has.
bool IsCodePageKnown(const std::string& codePage);

// Decodes with a named encoding; nullopt when the name is unknown. Invalid
// sequences become U+FFFD. OS-specific, like IsCodePageKnown.
std::optional<std::wstring> DecodeCodePageText(std::string_view bytes, const std::string& codePage);

// Decodes with one of the double-byte or Windows code pages among the
// candidates (Gb18030, Big5, ShiftJis, Windows1252) as the system's own
// converter reads them; invalid sequences become U+FFFD. OS-specific: on
// POSIX iconv's GB18030, CP950, CP932 and CP1252, on Windows
// MultiByteToWideChar with code pages 54936, 950, 932 and 1252.
std::wstring DecodeSystemCodePage(std::string_view bytes, LegacyEncoding encoding);

} // namespace platform
