#include "tags/LegacyTextDetector.h"

#include "tags/CharClass.h"
#include "tags/LegacyTextCost.h"
#include "tags/LegacyTextUnits.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tags {
namespace {

using platform::LegacyEncoding;

// Longer text tells nothing more about its encoding, and a huge comment must
// not cost more time than a title.
constexpr std::size_t kMaxJudgedBytes = 128;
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

// A tag has five fields; a few more cost nothing.
constexpr std::size_t kMaxPieces = 8;
constexpr long kNoLimit = std::numeric_limits<long>::max();

// The cost of reading the pieces (none of them plain ASCII) with one
// candidate. Costs only grow as fields are added, so once a reading reaches
// `limit` it can no longer win and is left unfinished; its cost is then at
// least `limit`.
long CandidateCost(LegacyEncoding candidate, std::span<const LegacyPiece> pieces,
                   long englishFields, long limit) {
    static const CLegacyCodeTables& tables = CLegacyCodeTables::Instance();
    static const std::array<CharKind, 0x80>& ascii = AsciiKinds();
    const CLegacyCodeTables::Table& table = tables.For(candidate);
    LegacyReading reading;
    for (const LegacyPiece& piece : pieces) {
        const bool whole = piece.bytes.size() <= kMaxJudgedBytes;
        const auto judged = whole ? piece.bytes : piece.bytes.first(kMaxJudgedBytes);
        CFieldCost field(reading, limit);
        if (!ForEachLegacyChar(candidate, table, ascii, judged, piece.cut || !whole,
                               [&](CharKind kind) { return field.Add(kind); }) ||
            !field.Finish()) {
            return reading.cost;
        }
    }
    return reading.cost + TagCost(reading, candidate, englishFields);
}

} // namespace

LegacyEncoding DetectLegacyEncoding(std::span<const LegacyPiece> pieces) {
    // Plain ASCII reads alike in every candidate: only the other fields are
    // read, and the ASCII ones are counted when they hold words.
    std::array<LegacyPiece, kMaxPieces> judged;
    std::size_t count = 0;
    long englishFields = 0;
    for (const LegacyPiece& piece : pieces.first(std::min(pieces.size(), kMaxPieces))) {
        if (!IsAscii(piece.bytes)) {
            judged[count++] = piece;
        } else if (HasAsciiLetter(piece.bytes)) {
            ++englishFields;
        }
    }
    if (count == 0) {
        return LegacyEncoding::Ascii;
    }
    pieces = std::span<const LegacyPiece>(judged.data(), count);
    const std::span<const LegacyEncoding> preference = platform::LegacyEncodingPreference();
    LegacyEncoding best = preference.front();
    long bestCost = CandidateCost(best, pieces, englishFields, kNoLimit) - kSystemBonus;
    // The preference order breaks exact ties: a later candidate must be
    // strictly cheaper.
    for (LegacyEncoding candidate : preference.subspan(1)) {
        const long cost = CandidateCost(candidate, pieces, englishFields, bestCost);
        if (cost < bestCost) {
            best = candidate;
            bestCost = cost;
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
