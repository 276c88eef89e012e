#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the engine's wide text and the UTF-8 bytes that POSIX
// uses for names and that front ends print.
//
// A POSIX file name is a byte string and need not be valid UTF-8. Each byte of
// an invalid sequence maps to a lone surrogate U+DC80..U+DCFF, and back to the
// same byte, so any name survives a round trip through wide text.
namespace platform {

// What becomes of a byte that starts no well-formed UTF-8 sequence: the
// escape above, for names that must survive a round trip, or U+FFFD, for
// text that is only shown.
enum class InvalidUtf8 { Escape, Replace };

std::wstring Utf8ToWide(std::string_view bytes, InvalidUtf8 invalid = InvalidUtf8::Escape);
std::string WideToUtf8(std::wstring_view text);

// UTF-16 code units, as used by the path list file. Lone surrogates (the
// escaped bytes above) are written as single units and read back unchanged.
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view units);
// Appends the UTF-16 form of UTF-8 bytes, the same units as
// WideToUtf16(Utf8ToWide(bytes)) without the wide text in between.
void AppendUtf8AsUtf16(std::u16string& out, std::string_view bytes);

// The length of the well-formed UTF-8 sequence at the start of `bytes`, with
// its code point in `out`; 0 when the bytes there start none. Overlong forms,
// encoded surrogates and values above U+10FFFF are ill-formed.
std::size_t DecodeUtf8Char(std::string_view bytes, char32_t& out);

} // namespace platform
