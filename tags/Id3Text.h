#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Decoding of the text that ID3 tags carry.
namespace tags {

// The text encodings named by the first content byte of an ID3v2 text frame.
enum class Id3Encoding : std::uint8_t { Legacy = 0, Utf16Bom = 1, Utf16BE = 2, Utf8 = 3 };

// White space as trimmed from tag fields: the characters iswspace accepts in
// a Unicode locale. The set is fixed here so that the result does not depend
// on which locale the process happens to run in.
bool IsTagSpace(wchar_t ch);
std::wstring TrimTagSpace(std::wstring_view text);
// The same, on the text itself, which spares a copy.
void TrimTagSpaceInPlace(std::wstring& text);

// Decodes one string from the start of `bytes`, up to the encoding's
// terminator (one zero byte, or two on a two-byte boundary for UTF-16) or the
// end. `used` receives the bytes consumed, the terminator included.
std::wstring DecodeId3String(Id3Encoding encoding, std::span<const std::uint8_t> bytes,
                             std::size_t& used);

// The text of a text frame's content: its first string. Content whose first
// byte names no encoding is taken whole as legacy text, as old writers that
// left the encoding byte out expect.
std::wstring DecodeTextFrame(std::span<const std::uint8_t> content);

// The text of a comment frame's content: the string after the language code
// and the description.
std::wstring DecodeCommentFrame(std::span<const std::uint8_t> content);

// Legacy text up to its first zero byte.
std::wstring DecodeLegacyField(std::span<const std::uint8_t> bytes);

} // namespace tags
