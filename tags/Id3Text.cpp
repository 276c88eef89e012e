/*
 * Cuts the strings out of ID3 frame contents and decodes them to wide text. TextFrameString and
 * ParseCommentFrame read the encoding byte and let FindId3String find where a string ends;
 * DecodeId3String then picks the decoder for its encoding. Until that last step strings are only
 * views into the caller's bytes, which must outlive them. Decoding late lets a caller look at a
 * comment's role first, or choose the legacy encoding afterwards.
 */
#include "tags/Id3Text.h"

#include "platform/LegacyCodePage.h"
#include "platform/TextCodec.h"
#include "tags/LegacyTextUnits.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tags {
namespace {

constexpr wchar_t kReplacement = L'\uFFFD';
constexpr char32_t kByteOrderMark = 0xFEFF;

// Gives the size of the input when there is no zero byte, so the result can always be used as a
// length. Empty input returns early because its data pointer may be null, which memchr must not be
// given.
std::size_t FindZeroByte(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    return zero == nullptr
               ? bytes.size()
               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data());
}

// Decodes whole two-byte units, so an odd last byte is dropped. Surrogates that form no pair
// become U+FFFD.
std::wstring DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    const std::size_t units = bytes.size() / 2;
    // Never more characters than units (a pair takes two units even where it
    // becomes one character): the text is written in place and cut to its
    // length at the end, which costs far less than appending.
    std::wstring out(units, L'\0');
    std::size_t length = 0;
    // The bytes 0x00 0x41 give 0x0041 in big-endian order and 0x4100 in little-endian order.
    auto unitAt = [&](std::size_t i) -> char32_t {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        return bigEndian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (unit < 0xD800 || unit >= 0xE000) {
            out[length++] = static_cast<wchar_t>(unit);
            continue;
        }
        if (unit < 0xDC00 && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                const char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // A four-byte wchar_t holds the whole character; a two-byte one keeps the pair as
                // it came.
                if constexpr (sizeof(wchar_t) >= 4) {
                    out[length++] = static_cast<wchar_t>(cp);
                } else {
                    out[length++] = static_cast<wchar_t>(unit);
                    out[length++] = static_cast<wchar_t>(low);
                }
                // The low half has been used up with the high one; without this step it would be
                // seen again as a lone surrogate.
                ++i;
                continue;
            }
        }
        // Only the unpaired unit is replaced. A high surrogate followed by "A" gives U+FFFD and
        // then "A", since the next unit is still decoded by itself.
        out[length++] = kReplacement;
    }
    out.resize(length);
    return out;
}

// Steps by whole units so that zeros from two neighbouring characters are not taken for the end:
// in 0x41 0x00 0x00 0x30, little-endian "A" and U+3000, the zeros in the middle belong to
// different units.
std::size_t FindUtf16Terminator(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) {
            return i;
        }
    }
    return bytes.size();
}

// A byte-order mark decides the byte order whatever the encoding byte says, and is removed.
// Without one, Utf16BE is read as big-endian and Utf16Bom as little-endian.
std::wstring DecodeUtf16String(Id3Encoding encoding, std::span<const std::uint8_t> text) {
    bool bigEndian = encoding == Id3Encoding::Utf16BE;
    if (text.size() >= 2 &&
        ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
        bigEndian = text[0] == 0xFE;
        text = text.subspan(2);
    }
    return DecodeUtf16(text, bigEndian);
}

// The text left after trimming white space, as [begin, end).
std::pair<std::size_t, std::size_t> TrimBounds(std::wstring_view text) {
    // The end is trimmed first and then bounds the search for the beginning, so text of nothing
    // but white space gives the empty range [0, 0).
    std::size_t end = text.size();
    while (end > 0 && IsTagSpace(text[end - 1])) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && IsTagSpace(text[begin])) {
        ++begin;
    }
    return {begin, end};
}

} // namespace

bool IsTagSpace(wchar_t ch) {
    const auto c = static_cast<char32_t>(ch);
    // Settles ASCII letters and most other common text with one test. The no-break spaces 0xA0,
    // 0x2007 and 0x202F are not in the set, so they survive trimming.
    if (c > 0x20 && c < 0x1680) {
        return false;
    }
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

std::wstring TrimTagSpace(std::wstring_view text) {
    const auto [begin, end] = TrimBounds(text);
    return std::wstring(text.substr(begin, end - begin));
}

void TrimTagSpaceInPlace(std::wstring& text) {
    const auto [begin, end] = TrimBounds(text);
    // The tail must go first, while `end` still counts from the original start. For " ab " the
    // bounds are 1 and 3: erase(3) leaves " ab", then erase(0, 1) leaves "ab".
    text.erase(end);
    text.erase(0, begin);
}

Id3String FindId3String(Id3Encoding encoding, std::span<const std::uint8_t> bytes,
                        std::size_t& used) {
    const bool utf16 = encoding == Id3Encoding::Utf16Bom || encoding == Id3Encoding::Utf16BE;
    const std::size_t end = utf16 ? FindUtf16Terminator(bytes) : FindZeroByte(bytes);
    // Without a terminator `end` is already the full size, and adding its length would point past
    // the input. The limit keeps `used` valid as an offset for the next string.
    used = std::min(bytes.size(), end + (utf16 ? 2 : 1));
    return Id3String{encoding, bytes.first(end)};
}

Id3String TextFrameString(std::span<const std::uint8_t> content) {
    std::size_t used = 0;
    if (content.empty()) {
        return {};
    }
    // The encoding bytes go up to 3, while printable text starts at 0x20, so a larger first byte
    // is part of the text and stays in the string.
    if (content[0] > static_cast<std::uint8_t>(Id3Encoding::Utf8)) {
        return FindId3String(Id3Encoding::Legacy, content, used);
    }
    // `used` is dropped here, so whatever follows the first terminator is ignored.
    return FindId3String(static_cast<Id3Encoding>(content[0]), content.subspan(1), used);
}

std::optional<Id3Comment> ParseCommentFrame(std::span<const std::uint8_t> content) {
    constexpr std::size_t kLanguageLength = 3;
    // Content of exactly four bytes passes and gives two empty strings.
    if (content.size() < 1 + kLanguageLength ||
        content[0] > static_cast<std::uint8_t>(Id3Encoding::Utf8)) {
        return std::nullopt;
    }
    const auto encoding = static_cast<Id3Encoding>(content[0]);
    const auto afterLanguage = content.subspan(1 + kLanguageLength);
    std::size_t used = 0;
    Id3Comment comment;
    comment.description = FindId3String(encoding, afterLanguage, used);
    // The old `used` picks the start before the call overwrites it. If the description has no
    // terminator, it has taken all the bytes and the text is empty.
    comment.text = FindId3String(encoding, afterLanguage.subspan(used), used);
    return comment;
}

// The prefix test is case-sensitive. Legacy and UTF-8 descriptions are compared as raw bytes,
// which spares decoding them; UTF-16 ones have to be decoded first.
CommentRole CommentRoleOf(const Id3Comment& comment) {
    const Id3String& description = comment.description;
    if (description.encoding == Id3Encoding::Legacy || description.encoding == Id3Encoding::Utf8) {
        // A name of machine data is ASCII, and these encodings keep ASCII as
        // it is; a byte-order mark alone in UTF-8 is no name.
        const std::string_view bytes = AsChars(description.bytes);
        if (bytes.empty() || bytes == "\xEF\xBB\xBF") {
            return CommentRole::Plain;
        }
        return bytes.starts_with("iTun") ? CommentRole::MachineData : CommentRole::Named;
    }
    // The description is UTF-16 at this point, so the legacy encoding passed here has no effect.
    const std::wstring text = DecodeId3String(description, platform::LegacyEncoding::Ascii);
    if (text.empty()) {
        return CommentRole::Plain;
    }
    return text.starts_with(L"iTun") ? CommentRole::MachineData : CommentRole::Named;
}

// An empty result can mean an empty string or one that held only a byte-order mark.
std::wstring DecodeId3String(const Id3String& string, platform::LegacyEncoding legacy) {
    std::wstring text;
    switch (string.encoding) {
    case Id3Encoding::Utf16Bom:
    case Id3Encoding::Utf16BE:
        text = DecodeUtf16String(string.encoding, string.bytes);
        break;
    case Id3Encoding::Utf8:
        text = platform::Utf8ToWide(AsChars(string.bytes), platform::InvalidUtf8::Replace);
        break;
    case Id3Encoding::Legacy:
        text = DecodeLegacy(string.bytes, legacy);
        break;
    }
    // A byte-order mark written inside UTF-8 or big-endian text is no character.
    if (!text.empty() && static_cast<char32_t>(text.front()) == kByteOrderMark) {
        // UTF-16 text has already lost one leading mark in DecodeUtf16String, so for it this
        // removes a second one. Marks further inside the text stay.
        text.erase(0, 1);
    }
    return text;
}

std::wstring DecodeTextFrame(std::span<const std::uint8_t> content,
                             platform::LegacyEncoding legacy) {
    return DecodeId3String(TextFrameString(content), legacy);
}

std::wstring DecodeCommentFrame(std::span<const std::uint8_t> content,
                                platform::LegacyEncoding legacy) {
    const std::optional<Id3Comment> comment = ParseCommentFrame(content);
    // Unreadable content and an empty comment both give an empty string; a caller that must tell
    // them apart needs ParseCommentFrame.
    return comment ? DecodeId3String(comment->text, legacy) : std::wstring();
}

std::span<const std::uint8_t> UpToZeroByte(std::span<const std::uint8_t> bytes) {
    return bytes.first(FindZeroByte(bytes));
}

// A view of the same memory, with no copy and no terminating zero, so it must be used with its
// length.
std::string_view AsChars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace tags
