#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place where a path turns into the engine's wide text and back.
namespace platform {

// A path or a name in the system's own form, as path::native() gives it.
using NativeText = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

std::wstring PathToWide(const std::filesystem::path& path);
std::filesystem::path WideToPath(const std::wstring& text);
// The same conversions on the text alone, for paths handled by the thousand,
// where a parsed std::filesystem::path for each would cost more than the
// work done with it.
std::wstring NativeToWide(NativeView native);
NativeText WideToNative(std::wstring_view text);

// Appends the same UTF-16 units as WideToUtf16(PathToWide(native)), for the
// path list file, without making the wide text first.
void AppendNativeAsUtf16(std::u16string& out, NativeView native);

// False when no program could open a file by this full path: on POSIX a path
// that with its ending NUL would not fit in PATH_MAX bytes. Windows reaches
// longer paths through their "\\?\" form, so there every path fits.
bool FitsPathLimit(NativeView fullPath);

} // namespace platform
