/*
 * Turns paths into the form Win32 file functions accept beyond MAX_PATH. Both public functions end
 * in WithLongPrefix, which returns a short or already prefixed path untouched and makes any other
 * absolute first. The prefix switches off the system's own parsing, so relative parts and forward
 * slashes have to be resolved before it is added.
 */
#include "platform/Win32Path.h"

#include <string_view>
#include <windows.h>

namespace platform {
namespace {

// CreateDirectoryW stops at MAX_PATH less room for an 8.3 file name; every
// other function allows a little more. Below this length no prefix is needed.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kUncStart = L"\\\\";

std::wstring FullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // The first call counts the terminator and a successful second one does not, so a length that
    // reaches needed means the result did not fit.
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

std::wstring WithLongPrefix(const std::wstring& path) {
    if (path.size() < kPlainPathLimit || path.starts_with(kLongPrefix)) {
        return path;
    }
    const std::wstring full = FullPath(path);
    if (full.starts_with(kLongPrefix)) {
        return full;
    }
    // Tested after the long prefix, which also starts with two backslashes. "\\server\share\a"
    // becomes "\\?\UNC\server\share\a".
    if (full.starts_with(kUncStart)) {
        return std::wstring(kLongUncPrefix) + full.substr(kUncStart.size());
    }
    return std::wstring(kLongPrefix) + full;
}

} // namespace

std::wstring SystemPath(const std::filesystem::path& path) {
    return WithLongPrefix(path.native());
}

std::wstring SystemSearchPattern(const std::filesystem::path& folder) {
    std::wstring pattern = folder.native();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    return WithLongPrefix(pattern);
}

} // namespace platform
