#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tags {

// The most a compressed frame may give: far beyond any text a tag field
// holds, and small enough that a hostile size costs nothing worth noting.
inline constexpr std::size_t kMaxInflatedFrame = 1024 * 1024;

// Decompresses a frame's zlib data into `out`. The data must end within
// `declaredSize` bytes of output, the size the frame states, which may be at
// most kMaxInflatedFrame. False, with `out` empty, when the size is too large
// or the data is damaged, cut short or longer than stated.
bool InflateFrame(std::span<const std::uint8_t> compressed, std::size_t declaredSize,
                  std::vector<std::uint8_t>& out);

} // namespace tags
