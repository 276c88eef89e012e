#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whole small files (cue sheets, playlists) as bytes.
namespace smallfile {

// Lists larger than this are left as they are: no playlist of songs comes near.
inline constexpr std::size_t kLargest = 16u << 20;

// The file's bytes; nothing when it cannot be read whole or is larger than
// kLargest.
std::optional<std::string> Read(const std::filesystem::path& path);

// A short text that tells contents apart: the length and a 64-bit hash.
std::string Digest(std::string_view bytes);

} // namespace smallfile
