#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How common each Han character is in Chinese and Japanese text, as levels
// from 7 (among the hundred most frequent) down to 1 (listed in a standard
// but rare); 0 for a Han character in none of the lists. The levels come from
// the Unicode Han database; scripts/make_han_frequency.py writes the table.
namespace tags {

inline constexpr std::size_t kHanFrequencyLevels = 8;

// The characters of each level, in code point order; level 0 is empty.
extern const std::u32string_view kHanByFrequencyLevel[kHanFrequencyLevels];
// The listed characters that only simplified, or only traditional, Chinese
// writes; every other character is shared by both, or by neither.
extern const std::u32string_view kSimplifiedOnlyHan;
extern const std::u32string_view kTraditionalOnlyHan;

enum class HanForm : std::uint8_t { Shared, SimplifiedOnly, TraditionalOnly };

struct HanInfo {
    std::uint8_t level = 0;
    HanForm form = HanForm::Shared;
};

// The level and form of a character; level 0 and Shared for any character
// not in the table, Han or not.
HanInfo HanInfoOf(char32_t ch);

} // namespace tags
