#pragma once

#include <filesystem>
#include <string>

// The one place where a path turns into the engine's wide text and back.
namespace platform {

std::wstring PathToWide(const std::filesystem::path& path);
std::filesystem::path WideToPath(const std::wstring& text);

} // namespace platform
