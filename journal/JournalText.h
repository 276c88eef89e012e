#pragma once

#include "platform/FileStamp.h"
#include "platform/PathText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text form of a run's journal: one record per line, fields apart by a
// tab, in UTF-8. A field is escaped so that no tab, line feed, carriage
// return or backslash of its own can end it or its line, and a path is
// written through the byte escape of the text codec, so a name that is not
// valid UTF-8 (or a lone surrogate on Windows) comes back unchanged.
namespace journal {

void AppendEscaped(std::string& out, std::string_view text);
// The text a field stood for; nothing when it holds a broken escape.
std::optional<std::string> Unescape(std::string_view field);

void AppendPath(std::string& out, platform::NativeView path);
std::optional<platform::NativeText> PathOf(std::string_view field);
// The same for each form a path takes: bytes (POSIX) and UTF-16 units
// (Windows), whose lone surrogates are kept as "\u" and four hex digits.
void AppendPathUnits(std::string& out, std::string_view bytes);
void AppendPathUnits(std::string& out, std::wstring_view units);
std::optional<std::string> BytePathOf(std::string_view field);
std::optional<std::wstring> WidePathOf(std::string_view field);

void AppendText(std::string& out, std::wstring_view text);
std::optional<std::wstring> TextOf(std::string_view field);

// A stamp as one field, "-" for none.
void AppendStamp(std::string& out, const std::optional<platform::FileStamp>& stamp);
std::optional<platform::FileStamp> StampOf(std::string_view field);
// A content fingerprint: this mark, then a decimal number. The mark names the
// kind of fingerprint, so that one taken over other bytes is never compared.
inline constexpr std::string_view kFingerprintMark = "c4k:";
std::optional<std::uint64_t> FingerprintOf(std::string_view field);

std::vector<std::string_view> SplitFields(std::string_view line);

} // namespace journal
