#pragma once

#include "tests/tags/corpus/SongCorpus.h"

#include <span>
#include <string_view>

// The song tables kept in files of their own.
namespace corpus::data {

extern const std::span<const Song> kSimplifiedSongs;
extern const std::span<const Song> kTraditionalSongs;
extern const std::span<const std::string_view> kSimplifiedTwoCharacterTitles;
extern const std::span<const std::string_view> kTraditionalTwoCharacterTitles;

} // namespace corpus::data
