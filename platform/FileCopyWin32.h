#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// The cross-volume half of a move without replace. The system copies the
// file (data, attributes, times and alternate streams) to a new temporary
// name beside the destination while no other program may write to the
// source; the copy is put on disk, checked against the source and renamed
// into place without replace, and only then is the source deleted, and only
// when it is still the file that was copied. On any failure the copy is
// removed again and the source stays.
std::error_code CopyThenRemoveSource(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

} // namespace platform
