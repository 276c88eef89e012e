#include "tags/LegacyTextUnits.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <utility>

namespace tags {
namespace {

bool InRange(std::uint8_t byte, std::uint8_t first, std::uint8_t last) {
    return byte >= first && byte <= last;
}

// True when the bytes, all of them, are the start of a well-formed UTF-8
// sequence that goes on past their end.
bool IsUtf8Start(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > 3) {
        return false;
    }
    const std::uint8_t lead = bytes[0];
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (bytes.size() >= length) {
        return false;
    }
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (!InRange(bytes[i], i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) {
            return false;
        }
    }
    return true;
}

// The four-byte form of GB18030: a lead byte, a digit, a lead byte, a digit.
bool IsGbFourByteStart(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool ok = i % 2 == 0 ? InRange(bytes[i], 0x81, 0xFE) : InRange(bytes[i], 0x30, 0x39);
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::array<CharKind, 0x80>& AsciiKinds() {
    static const std::array<CharKind, 0x80> kinds = [] {
        std::array<CharKind, 0x80> result;
        for (char32_t ch = 0; ch < 0x80; ++ch) {
            result[ch] = ClassifyChar(ch);
        }
        return result;
    }();
    return kinds;
}

LegacyStep NextUtf8Char(std::span<const std::uint8_t> bytes) {
    char32_t ch = 0;
    const std::size_t length = platform::DecodeUtf8Char(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ch);
    if (length > 0) {
        return {ClassifyChar(ch), length};
    }
    return IsUtf8Start(bytes) ? LegacyStep{kCutKind, 0} : LegacyStep{kInvalidKind, 1};
}

LegacyStep NextGbFourByteChar(std::span<const std::uint8_t> bytes) {
    // Four-byte characters lie outside GBK and are rare in tags; their exact
    // class is not worth a converter call.
    if (bytes.size() >= 4 && IsGbFourByteStart(bytes.first(4))) {
        return {CharKind{CharClass::Other, HanForm::Shared}, 4};
    }
    return bytes.size() < 4 && IsGbFourByteStart(bytes) ? LegacyStep{kCutKind, 0}
                                                        : LegacyStep{kInvalidKind, 1};
}

std::optional<std::wstring> DecodeByTables(platform::LegacyEncoding encoding,
                                           std::span<const std::uint8_t> bytes) {
    const CLegacyCodeTables::Table& table = CLegacyCodeTables::Instance().For(encoding);
    // Never more characters than bytes: the text is written in place and cut
    // to its length at the end, which costs far less than appending.
    std::wstring text(bytes.size(), L'\0');
    std::size_t length = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint8_t first = bytes[at];
        if (first < 0x80) {
            text[length++] = static_cast<wchar_t>(first);
            ++at;
            continue;
        }
        // A lead byte and a digit start the four-byte form, which the tables
        // do not hold; the platform's decoder also knows how it ends when cut.
        if (encoding == platform::LegacyEncoding::Gb18030 && at + 1 < bytes.size() &&
            bytes[at + 1] >= 0x30 && bytes[at + 1] <= 0x39) {
            return std::nullopt;
        }
        const LegacyStep step = NextHighChar(table, encoding, bytes.subspan(at));
        if (step.length == 0) {
            text[length++] = L'\uFFFD';
            break;
        }
        const char32_t ch = step.kind.charClass == CharClass::Invalid ? 0xFFFD
                            : step.length == 1                        ? table.SingleChar(first)
                                               : table.PairChar(first, bytes[at + 1]);
        if (sizeof(wchar_t) == 2 && ch > 0xFFFF) {
            return std::nullopt;
        }
        text[length++] = static_cast<wchar_t>(ch);
        at += step.length;
    }
    text.resize(length);
    return text;
}

std::wstring DecodeLegacy(std::span<const std::uint8_t> bytes, platform::LegacyEncoding encoding) {
    using platform::LegacyEncoding;
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
    if (ascii && encoding != LegacyEncoding::Forced) {
        // Every candidate reads ASCII as ASCII.
        return std::wstring(bytes.begin(), bytes.end());
    }
    if (encoding == LegacyEncoding::Gb18030 || encoding == LegacyEncoding::Big5 ||
        encoding == LegacyEncoding::ShiftJis || encoding == LegacyEncoding::Windows1252) {
        if (std::optional<std::wstring> text = DecodeByTables(encoding, bytes)) {
            return std::move(*text);
        }
    }
    return platform::DecodeLegacyText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), encoding);
}

std::size_t CompleteLength(platform::LegacyEncoding encoding, std::span<const std::uint8_t> bytes) {
    const CLegacyCodeTables::Table& table = CLegacyCodeTables::Instance().For(encoding);
    std::size_t length = 0;
    while (length < bytes.size()) {
        if (bytes[length] < 0x80) {
            ++length;
            continue;
        }
        const LegacyStep step = NextHighChar(table, encoding, bytes.subspan(length));
        if (step.length == 0) {
            break;
        }
        length += step.length;
    }
    return length;
}

} // namespace tags
