#pragma once

#include <span>
#include <string_view>

// Real song titles, artists and albums, as UTF-8, grouped by the script they
// are written in. Tests and the detector comparison write them in each
// encoding their group is found in, as tag programs did.
namespace corpus {

enum class Group {
    SimplifiedChinese,
    TraditionalChinese,
    Japanese,
    WesternEuropean,
    Cyrillic,
    Ascii
};

inline constexpr Group kGroups[] = {Group::SimplifiedChinese, Group::TraditionalChinese,
                                    Group::Japanese,          Group::WesternEuropean,
                                    Group::Cyrillic,          Group::Ascii};

struct Song {
    std::string_view title;
    std::string_view artist;
    std::string_view album;
};

std::string_view GroupName(Group group);

std::span<const Song> Songs(Group group);

// One-word titles of two characters, tagged alone: the shortest text a
// Chinese tag holds. Empty for groups other than the two Chinese ones.
std::span<const std::string_view> TwoCharacterTitles(Group group);

} // namespace corpus
