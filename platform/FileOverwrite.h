#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

// Replaces the whole content of an existing regular file with the bytes, in
// place: the file keeps its identity, so whatever recognises it by that
// still does. A link at the path is refused (std::errc::operation_not_supported),
// never followed. With modified given, the file's last-write time is set to
// it afterwards, in the unit of FileStamp::modified, so that a file given back
// its earlier bytes carries its earlier stamp too.
std::error_code OverwriteFile(const std::filesystem::path& path, std::string_view bytes,
                              std::optional<std::int64_t> modified = std::nullopt);

} // namespace platform
