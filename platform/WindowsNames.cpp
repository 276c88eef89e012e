#include "platform/WindowsNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace platform {
namespace {

constexpr std::size_t kLongestName = 255;
constexpr std::wstring_view kRefused = L"<>:\"/\\|?*";

// Upper case of one character, for the scripts whose letters come in
// regular pairs; others are left as they are, as Windows' own table leaves
// letters without a simple upper case form.
wchar_t UpperCase(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
        (c >= 0xFF41 && c <= 0xFF5A)) {
        return static_cast<wchar_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c == 0x3C2) {
        return 0x3A3;
    }
    // Greek vowels with the tonos.
    if (c == 0x3AC) {
        return 0x386;
    }
    if (c >= 0x3AD && c <= 0x3AF) {
        return static_cast<wchar_t>(c - 0x25);
    }
    if (c == 0x3CC) {
        return 0x38C;
    }
    if (c == 0x3CD || c == 0x3CE) {
        return static_cast<wchar_t>(c - 0x3F);
    }
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<wchar_t>(c - 0x50);
    }
    // Latin Extended-A pairs an upper case letter with the lower case one
    // after it, except in the stretches where the pairs start on odd code
    // points.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool lower = oddPairs ? (c % 2 == 0) : (c % 2 == 1);
        return lower ? static_cast<wchar_t>(c - 1) : c;
    }
    return c;
}

// "CON", "nul", "COM1", also "COM¹": the names Windows keeps for devices in
// every folder, with or without an extension, spaces before it ignored.
bool IsDeviceName(std::wstring_view name) {
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') {
        stem.pop_back();
    }
    stem = FoldNameCase(stem);
    constexpr std::array<std::wstring_view, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) {
        return true;
    }
    if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) {
        return false;
    }
    const wchar_t digit = stem[3];
    return (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

} // namespace

std::size_t Utf16Length(std::wstring_view text) {
    std::size_t units = 0;
    // Where wide characters are UTF-16 units already (Windows), the shift
    // leaves nothing and each counts once.
    for (wchar_t c : text) {
        units += (static_cast<std::uint32_t>(c) >> 16) != 0 ? 2 : 1;
    }
    return units;
}

std::wstring FoldNameCase(std::wstring_view name) {
    std::wstring folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), UpperCase);
    return folded;
}

bool IsWindowsName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L".." || Utf16Length(name) > kLongestName) {
        return false;
    }
    for (wchar_t c : name) {
        if (static_cast<std::uint32_t>(c) < 0x20 || kRefused.find(c) != std::wstring_view::npos) {
            return false;
        }
    }
    if (name.back() == L'.' || name.back() == L' ') {
        return false;
    }
    return !IsDeviceName(name);
}

} // namespace platform
