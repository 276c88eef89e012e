#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// The cross-filesystem half of a move without replace. The data goes to a new
// temporary file beside the destination, is flushed and checked against the
// source, is renamed into place without replace, and only then is the source
// removed. On any failure the temporary copy is removed and the source stays.
std::error_code CopyThenRemoveSource(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

} // namespace platform
