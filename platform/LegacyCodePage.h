#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text in the legacy multi-byte encoding that older tags carry: the stand-in
// for the ANSI code page of a Windows system. Our users write Simplified
// Chinese, so the default is GB18030 (a superset of GBK, code page 936); the
// environment variable TUNEBRISK_CODEPAGE names another encoding.
namespace platform {

// The encoding used when TUNEBRISK_CODEPAGE is unset, empty or unknown.
inline constexpr std::string_view kDefaultLegacyCodePage = "GB18030";

// Decodes bytes with the process's legacy code page. Byte sequences that are
// not valid there become U+FFFD; decoding never fails. Safe to call from any
// thread.
std::wstring DecodeLegacyText(std::string_view bytes);

// The encoding chosen for this process, read from TUNEBRISK_CODEPAGE on first
// use. An unknown name falls back to the default with one warning on stderr.
const std::string& LegacyCodePageName();

// Picks the encoding for a setting value (null when unset). When the value
// names no known encoding, the default is returned and `warning` says why.
std::string ChooseLegacyCodePage(const char* setting, std::string& warning);

// True when the system can decode the named encoding.
bool IsCodePageKnown(const std::string& codePage);

// Decodes with a named encoding; nullopt when the name is unknown. Invalid
// sequences become U+FFFD.
std::optional<std::wstring> DecodeCodePageText(std::string_view bytes, const std::string& codePage);

} // namespace platform
