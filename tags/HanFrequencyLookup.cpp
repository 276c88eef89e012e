/*
 * Answers how frequent a Han character is and which script writes it. The first lookup turns the
 * per-level and per-script character lists into one table, which is only read afterwards. Code
 * points in the main range index a flat array; the others are found by binary search in a sorted
 * vector.
 */
#include "tags/HanFrequency.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tags {
namespace {

// The unified ideographs of the first plane and their first extension hold
// nearly every listed character; a flat table answers those at once.
constexpr char32_t kFlatFirst = 0x3400;
constexpr char32_t kFlatLast = 0x9FFF;

struct Table {
    std::array<HanInfo, kFlatLast - kFlatFirst + 1> flat{};
    // The few listed characters elsewhere, sorted by code point.
    std::vector<std::pair<char32_t, HanInfo>> others;

    // Serves the building only: it adds a missing entry, and searches linearly because `others` is
    // not sorted yet. A later call may move the vector's entries, so the reference must be used at
    // once.
    HanInfo& At(char32_t ch) {
        if (ch >= kFlatFirst && ch <= kFlatLast) {
            return flat[ch - kFlatFirst];
        }
        const auto it = std::find_if(others.begin(), others.end(),
                                     [&](const auto& entry) { return entry.first == ch; });
        return it != others.end() ? it->second : others.emplace_back(ch, HanInfo{}).second;
    }
};

const Table& TheTable() {
    // A local static is initialised once, even when several threads make the first call together.
    static const Table table = [] {
        Table result;
        // Level 0 needs no pass, as new entries start with it.
        for (std::size_t level = 1; level < kHanFrequencyLevels; ++level) {
            for (char32_t ch : kHanByFrequencyLevel[level]) {
                result.At(ch).level = static_cast<std::uint8_t>(level);
            }
        }
        // At finds the entry made by the level pass, so setting the form keeps the level.
        for (char32_t ch : kSimplifiedOnlyHan) {
            result.At(ch).form = HanForm::SimplifiedOnly;
        }
        for (char32_t ch : kTraditionalOnlyHan) {
            result.At(ch).form = HanForm::TraditionalOnly;
        }
        // HanInfoOf's binary search depends on this order, so it must follow the last insertion.
        std::sort(result.others.begin(), result.others.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return result;
    }();
    return table;
}

} // namespace

HanInfo HanInfoOf(char32_t ch) {
    const Table& table = TheTable();
    if (ch >= kFlatFirst && ch <= kFlatLast) {
        return table.flat[ch - kFlatFirst];
    }
    const auto it = std::lower_bound(table.others.begin(), table.others.end(), ch,
                                     [](const std::pair<char32_t, HanInfo>& entry, char32_t code) {
                                         return entry.first < code;
                                     });
    // lower_bound gives the first entry not below `ch`, which may be a different character, hence
    // the equality test.
    return it != table.others.end() && it->first == ch ? it->second : HanInfo{};
}

} // namespace tags
