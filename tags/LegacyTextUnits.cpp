#include "tags/LegacyTextUnits.h"

#include "platform/TextCodec.h"
#include "tags/CLegacyCodeTables.h"

namespace tags {
namespace {

using platform::LegacyEncoding;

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

// One character of the text: its kind and its length in bytes. Length 0
// means the rest of the bytes are an incomplete character.
struct Step {
    CharKind kind;
    std::size_t length;
};

constexpr CharKind kInvalid{CharClass::Invalid, HanForm::Shared};
constexpr CharKind kCut{CharClass::Cut, HanForm::Shared};

Step NextUtf8(std::span<const std::uint8_t> bytes) {
    char32_t ch = 0;
    const std::size_t length = platform::DecodeUtf8Char(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ch);
    if (length > 0) {
        return {ClassifyChar(ch), length};
    }
    return IsUtf8Start(bytes) ? Step{kCut, 0} : Step{kInvalid, 1};
}

Step NextDoubleByte(LegacyEncoding encoding, std::span<const std::uint8_t> bytes) {
    const CLegacyCodeTables& tables = CLegacyCodeTables::Instance();
    const std::uint8_t first = bytes[0];
    if (first < 0x80 || !CLegacyCodeTables::IsLead(encoding, first)) {
        return {tables.Single(encoding, first), 1};
    }
    if (bytes.size() == 1) {
        return {kCut, 0};
    }
    if (encoding == LegacyEncoding::Gb18030 && InRange(bytes[1], 0x30, 0x39)) {
        // Four-byte characters lie outside GBK and are rare in tags; their
        // exact class is not worth a converter call.
        if (bytes.size() >= 4 && IsGbFourByteStart(bytes.first(4))) {
            return {CharKind{CharClass::Other, HanForm::Shared}, 4};
        }
        return bytes.size() < 4 && IsGbFourByteStart(bytes) ? Step{kCut, 0} : Step{kInvalid, 1};
    }
    const CharKind pair = tables.Pair(encoding, first, bytes[1]);
    return pair.charClass == CharClass::Invalid ? Step{kInvalid, 1} : Step{pair, 2};
}

Step Next(LegacyEncoding encoding, std::span<const std::uint8_t> bytes) {
    switch (encoding) {
    case LegacyEncoding::Utf8:
        return NextUtf8(bytes);
    case LegacyEncoding::Gb18030:
    case LegacyEncoding::Big5:
    case LegacyEncoding::ShiftJis:
        return NextDoubleByte(encoding, bytes);
    case LegacyEncoding::Windows1252:
        return {CLegacyCodeTables::Instance().Single(encoding, bytes[0]), 1};
    default:
        return {bytes[0] < 0x80 ? ClassifyChar(bytes[0]) : kInvalid, 1};
    }
}

} // namespace

std::size_t SplitLegacyText(LegacyEncoding encoding, std::span<const std::uint8_t> bytes, bool cut,
                            std::span<CharKind> out) {
    std::size_t count = 0;
    while (!bytes.empty() && count < out.size()) {
        const Step step = Next(encoding, bytes);
        if (step.length == 0) {
            out[count++] = cut ? kCut : kInvalid;
            break;
        }
        out[count++] = step.kind;
        bytes = bytes.subspan(step.length);
    }
    return count;
}

std::size_t CompleteLength(LegacyEncoding encoding, std::span<const std::uint8_t> bytes) {
    std::size_t length = 0;
    while (length < bytes.size()) {
        const Step step = Next(encoding, bytes.subspan(length));
        if (step.length == 0) {
            break;
        }
        length += step.length;
    }
    return length;
}

} // namespace tags
