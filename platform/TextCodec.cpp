#include "platform/TextCodec.h"

#include <cstddef>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kEscapeFirst = 0xDC80;
constexpr char32_t kEscapeLast = 0xDCFF;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

char32_t CombineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

std::size_t DecodeUtf8Char(std::string_view bytes, char32_t& out) {
    if (bytes.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b1 < low || b1 > high) {
        return 0;
    }
    char32_t c = b0 & (0xFF >> (length + 1));
    c = (c << 6) | (b1 & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!IsContinuation(b)) {
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    return length;
}

namespace {

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c > 0xFFFF) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Reads the next code point of wide text. Where wchar_t holds UTF-16 units a
// surrogate pair is joined; a lone surrogate is returned as it is.
char32_t NextWide(std::wstring_view text, std::size_t& i) {
    const auto c = static_cast<char32_t>(text[i++]);
    if constexpr (sizeof(wchar_t) == 2) {
        if (IsHighSurrogate(c) && i < text.size() &&
            IsLowSurrogate(static_cast<char32_t>(text[i]))) {
            return CombineSurrogates(c, static_cast<char32_t>(text[i++]));
        }
    }
    return c;
}

// The next character of UTF-8 bytes, or the stand-in for the first byte when
// it starts no well-formed sequence. Only bytes of 0x80 and above can start an
// ill-formed sequence, so an escape always lands in U+DC80..U+DCFF.
char32_t DecodeOrEscape(std::string_view bytes, std::size_t& used,
                        InvalidUtf8 invalid = InvalidUtf8::Escape) {
    char32_t c = 0;
    used = DecodeUtf8Char(bytes, c);
    if (used == 0) {
        used = 1;
        return invalid == InvalidUtf8::Replace ? kReplacement
                                               : kEscapeBase + static_cast<unsigned char>(bytes[0]);
    }
    return c;
}

// Writes one code point (or one lone surrogate) as wide text at the given
// place and returns the place after it; where wchar_t holds UTF-16 units,
// code points above the BMP become a surrogate pair.
wchar_t* PutWide(wchar_t* at, char32_t c) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            *at++ = static_cast<wchar_t>(0xD800 + (c >> 10));
            *at++ = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            return at;
        }
    }
    *at++ = static_cast<wchar_t>(c);
    return at;
}

char* PutUtf8(char* at, char32_t c) {
    if (c < 0x80) {
        *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | (c >> 6));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *at++ = static_cast<char>(0xF0 | (c >> 18));
        *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return at;
}

} // namespace

// The conversions below write into text sized for the longest result and cut
// it to length at the end: appending one character at a time costs a call
// per character, and paths are converted by the thousand.

std::wstring Utf8ToWide(std::string_view bytes, InvalidUtf8 invalid) {
    // Each byte gives at most one wide unit; a four-byte sequence gives two
    // where wchar_t holds UTF-16 units.
    std::wstring out(bytes.size(), L'\0');
    wchar_t* at = out.data();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *at++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        std::size_t used = 0;
        at = PutWide(at, DecodeOrEscape(bytes.substr(i), used, invalid));
        i += used;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    // At most four bytes for each wide unit.
    std::string out(text.size() * 4, '\0');
    char* at = out.data();
    for (std::size_t i = 0; i < text.size();) {
        const auto unit = static_cast<char32_t>(text[i]);
        if (unit < 0x80) {
            *at++ = static_cast<char>(unit);
            ++i;
            continue;
        }
        const char32_t c = NextWide(text, i);
        if (c >= kEscapeFirst && c <= kEscapeLast) {
            *at++ = static_cast<char>(c - kEscapeBase);
        } else if (IsSurrogate(c) || c > kMaxCodePoint) {
            at = PutUtf8(at, kReplacement);
        } else {
            at = PutUtf8(at, c);
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        if (c > kMaxCodePoint) {
            c = kReplacement;
        }
        AppendUtf16(out, c);
    }
    return out;
}

void AppendUtf8AsUtf16(std::u16string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size());
    while (!bytes.empty()) {
        // Names are mostly ASCII, which needs no decoding at all.
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
            ++ascii;
        }
        out.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
        bytes.remove_prefix(ascii);
        if (bytes.empty()) {
            return;
        }
        std::size_t used = 0;
        AppendUtf16(out, DecodeOrEscape(bytes, used));
        bytes.remove_prefix(used);
    }
}

std::wstring Utf16ToWide(std::u16string_view units) {
    std::wstring out(units.size(), L'\0');
    wchar_t* at = out.data();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t c = units[i];
        if (IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            at = PutWide(at, CombineSurrogates(c, units[i + 1]));
            ++i;
        } else {
            at = PutWide(at, c);
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

} // namespace platform
