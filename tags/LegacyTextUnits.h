#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CharClass.h"

#include <cstddef>
#include <cstdint>
#include <span>

// How one candidate encoding splits legacy bytes into characters.
namespace tags {

// Writes the kind of each character that `encoding` reads in `bytes` into
// `out`, one per character (an ill-formed byte counts as one Invalid
// character, as the decoder replaces it), and returns how many it wrote; it
// stops when `out` is full. With `cut`, an incomplete character at the very
// end is taken for the remains of a character cut off at a field's width and
// counts as one Cut.
std::size_t SplitLegacyText(platform::LegacyEncoding encoding, std::span<const std::uint8_t> bytes,
                            bool cut, std::span<CharKind> out);

// The length of `bytes` without an incomplete character at their end, as
// `encoding` reads them.
std::size_t CompleteLength(platform::LegacyEncoding encoding, std::span<const std::uint8_t> bytes);

} // namespace tags
