#include "platform/LegacyCodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Shift_JIS and the ISO-2022, HZ and UTF-7 families are left out on purpose:
// they give some bytes below 0x80 another meaning (a yen sign, or a switch of
// state), so their text always goes through the converter.
constexpr std::string_view kAsciiTransparent[] = {
    "GB18030", "GBK",    "CP936",  "GB2312", "EUC-CN", "BIG5",   "BIG5-HKSCS", "CP950",
    "EUC-KR",  "CP949",  "EUC-TW", "CP932",  "EUC-JP", "UTF-8",  "CP874",      "CP1250",
    "CP1251",  "CP1252", "CP1253", "CP1254", "CP1255", "CP1256", "CP1257",     "CP1258"};

// Encoding names are ASCII; the C library's toupper would follow the locale.
char AsciiUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool IsAsciiOnly(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

} // namespace

std::span<const std::string_view> AsciiTransparentCodePages() {
    return kAsciiTransparent;
}

bool IsAsciiTransparent(std::string_view codePage) {
    return std::any_of(std::begin(kAsciiTransparent), std::end(kAsciiTransparent),
                       [&](std::string_view name) { return SameNameIgnoringCase(name, codePage); });
}

std::string ChooseLegacyCodePage(const char* setting, std::string& warning) {
    warning.clear();
    if (setting == nullptr || *setting == '\0') {
        return SystemLegacyCodePage();
    }
    std::string name(setting);
    if (IsCodePageKnown(name)) {
        return name;
    }
    warning = "TUNEBRISK_CODEPAGE names an unknown encoding \"" + name + "\"; using " +
              SystemLegacyCodePage() + " instead";
    return SystemLegacyCodePage();
}

const std::string& LegacyCodePageName() {
    // A function-local static is initialised once even when several threads
    // arrive together, so the warning is printed once per process.
    static const std::string name = [] {
        std::string warning;
        std::string chosen = ChooseLegacyCodePage(std::getenv("TUNEBRISK_CODEPAGE"), warning);
        if (!warning.empty()) {
            std::fprintf(stderr, "tunebrisk: %s\n", warning.c_str());
        }
        return chosen;
    }();
    return name;
}

std::wstring DecodeLegacyText(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Most tag text is plain ASCII, and the converter costs far more than
    // widening each byte, which gives the same characters.
    static const bool asciiTransparent = IsAsciiTransparent(LegacyCodePageName());
    if (asciiTransparent && IsAsciiOnly(bytes)) {
        return std::wstring(bytes.begin(), bytes.end());
    }
    std::optional<std::wstring> text = DecodeCodePageText(bytes, LegacyCodePageName());
    return text ? std::move(*text) : std::wstring(bytes.size(), L'\uFFFD');
}

} // namespace platform
