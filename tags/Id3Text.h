#pragma once

#include "platform/LegacyCodePage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// One string of a frame: its encoding and its bytes, without the terminator.
struct Id3String {
    Id3Encoding encoding = Id3Encoding::Legacy;
    std::span<const std::uint8_t> bytes;
};

// Finds one string at the start of `bytes`, up to the encoding's terminator
// (one zero byte, or two on a two-byte boundary for UTF-16) or the end.
// `used` receives the bytes consumed, the terminator included.
Id3String FindId3String(Id3Encoding encoding, std::span<const std::uint8_t> bytes,
                        std::size_t& used);

// The string a text frame's content gives: its first string. Content whose
// first byte names no encoding is taken whole as legacy text, as old writers
// that left the encoding byte out expect.
Id3String TextFrameString(std::span<const std::uint8_t> content);

// The two strings of a comment frame, after its language code; nullopt for
// content too short for a language code or of an unknown encoding.
struct Id3Comment {
    Id3String description;
    Id3String text;
};
std::optional<Id3Comment> ParseCommentFrame(std::span<const std::uint8_t> content);

// What a comment frame's description makes of it: the comment proper (no
// description), data for a machine (a description beginning with "iTun", such
// as iTunNORM or iTunSMPB), or a comment under some other name.
enum class CommentRole { Plain, MachineData, Named };
CommentRole CommentRoleOf(const Id3Comment& comment);

// Decodes a string; legacy text is decoded with `legacy`.
std::wstring DecodeId3String(const Id3String& string, platform::LegacyEncoding legacy);

// The decoded text of a text frame's content and of a comment frame's content.
std::wstring DecodeTextFrame(std::span<const std::uint8_t> content,
                             platform::LegacyEncoding legacy);
std::wstring DecodeCommentFrame(std::span<const std::uint8_t> content,
                                platform::LegacyEncoding legacy);

// The bytes before the first zero byte.
std::span<const std::uint8_t> UpToZeroByte(std::span<const std::uint8_t> bytes);
std::string_view AsChars(std::span<const std::uint8_t> bytes);

} // namespace tags
