#include "tags/LegacyTextDetector.h"

#include "tags/CharClass.h"
#include "tags/LegacyTextCost.h"
#include "tags/LegacyTextUnits.h"

#include <algorithm>

namespace tags {
namespace {

using platform::LegacyEncoding;

// Longer text tells nothing more about its encoding, and a huge comment must
// not cost more time than a title.
constexpr std::size_t kMaxJudgedBytes = 256;
// What the system's own encoding is given over the others: enough to win
// when another reading is merely as good, far too little to outweigh one
// character more likely.
constexpr long kSystemBonus = 4;
bool IsAscii(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

bool HasAsciiLetter(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    });
}

} // namespace

LegacyCosts ScoreLegacyText(std::span<const LegacyPiece> pieces) {
    std::array<LegacyReading, std::size(platform::kDetectedEncodings)> readings{};
    std::array<CharKind, kMaxJudgedBytes> text;
    long englishFields = 0;
    for (const LegacyPiece& piece : pieces) {
        // Plain ASCII reads alike in every candidate.
        if (IsAscii(piece.bytes)) {
            englishFields += HasAsciiLetter(piece.bytes) ? 1 : 0;
            continue;
        }
        const bool whole = piece.bytes.size() <= kMaxJudgedBytes;
        const auto judged = whole ? piece.bytes : piece.bytes.first(kMaxJudgedBytes);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const std::size_t count =
                SplitLegacyText(platform::kDetectedEncodings[i], judged, piece.cut || !whole, text);
            AddField(readings[i], std::span<const CharKind>(text.data(), count));
        }
    }
    LegacyCosts costs{};
    for (std::size_t i = 0; i < readings.size(); ++i) {
        costs[i] =
            readings[i].cost + TagCost(readings[i], platform::kDetectedEncodings[i], englishFields);
    }
    return costs;
}

LegacyEncoding DetectLegacyEncoding(std::span<const LegacyPiece> pieces) {
    if (std::all_of(pieces.begin(), pieces.end(),
                    [](const LegacyPiece& piece) { return IsAscii(piece.bytes); })) {
        return LegacyEncoding::Ascii;
    }
    const LegacyCosts costs = ScoreLegacyText(pieces);
    const auto costOf = [&](LegacyEncoding encoding) {
        const auto* it = std::find(std::begin(platform::kDetectedEncodings),
                                   std::end(platform::kDetectedEncodings), encoding);
        return costs[static_cast<std::size_t>(it - std::begin(platform::kDetectedEncodings))];
    };
    const std::span<const LegacyEncoding> preference = platform::LegacyEncodingPreference();
    LegacyEncoding best = preference.front();
    long bestCost = costOf(best) - kSystemBonus;
    // The preference order breaks exact ties: a later candidate must be
    // strictly cheaper.
    for (LegacyEncoding candidate : preference.subspan(1)) {
        if (costOf(candidate) < bestCost) {
            best = candidate;
            bestCost = costOf(candidate);
        }
    }
    return best;
}

std::optional<LegacyEncoding> ChooseTagEncoding(std::span<const LegacyPiece> pieces) {
    if (std::all_of(pieces.begin(), pieces.end(),
                    [](const LegacyPiece& piece) { return piece.bytes.empty(); })) {
        return std::nullopt;
    }
    if (platform::ForcedLegacyCodePage()) {
        return LegacyEncoding::Forced;
    }
    return DetectLegacyEncoding(pieces);
}

} // namespace tags
