#include "platform/LegacyCodePage.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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

// Decodes with the code page TUNEBRISK_CODEPAGE names.
std::wstring DecodeForced(std::string_view bytes, const std::string& codePage) {
    // Most tag text is plain ASCII, and the converter costs far more than
    // widening each byte, which gives the same characters.
    static const bool asciiTransparent = IsAsciiTransparent(codePage);
    if (asciiTransparent && IsAsciiOnly(bytes)) {
        return std::wstring(bytes.begin(), bytes.end());
    }
    std::optional<std::wstring> text = DecodeCodePageText(bytes, codePage);
    return text ? std::move(*text) : std::wstring(bytes.size(), L'\uFFFD');
}

} // namespace

std::span<const std::string_view> AsciiTransparentCodePages() {
    return kAsciiTransparent;
}

bool IsAsciiTransparent(std::string_view codePage) {
    return std::any_of(std::begin(kAsciiTransparent), std::end(kAsciiTransparent),
                       [&](std::string_view name) { return SameNameIgnoringCase(name, codePage); });
}

std::string LegacyEncodingName(LegacyEncoding encoding) {
    switch (encoding) {
    case LegacyEncoding::Ascii:
        return "ASCII";
    case LegacyEncoding::Utf8:
        return "UTF-8";
    case LegacyEncoding::Gb18030:
        return "GB18030";
    case LegacyEncoding::Big5:
        return "Big5";
    case LegacyEncoding::ShiftJis:
        return "Shift_JIS";
    case LegacyEncoding::Windows1252:
        return "Windows-1252";
    case LegacyEncoding::Forced:
        break;
    }
    return ForcedLegacyCodePage().value_or(std::string());
}

std::optional<std::string> ChooseLegacyCodePage(const char* setting, std::string& warning) {
    warning.clear();
    if (setting == nullptr || *setting == '\0' ||
        SameNameIgnoringCase(setting, kAutomaticCodePage)) {
        return std::nullopt;
    }
    std::string name(setting);
    if (IsCodePageKnown(name)) {
        return name;
    }
    warning = "TUNEBRISK_CODEPAGE names an unknown encoding \"" + name +
              "\"; the encoding of each tag is detected instead";
    return std::nullopt;
}

const std::optional<std::string>& ForcedLegacyCodePage() {
    // A function-local static is initialised once even when several threads
    // arrive together, so the warning is printed once per process.
    static const std::optional<std::string> name = [] {
        std::string warning;
        std::optional<std::string> chosen =
            ChooseLegacyCodePage(std::getenv("TUNEBRISK_CODEPAGE"), warning);
        if (!warning.empty()) {
            std::fprintf(stderr, "tunebrisk: %s\n", warning.c_str());
        }
        return chosen;
    }();
    return name;
}

std::span<const LegacyEncoding> LegacyEncodingPreference() {
    static const std::array<LegacyEncoding, std::size(kDetectedEncodings)> order = [] {
        std::array<LegacyEncoding, std::size(kDetectedEncodings)> result{
            LegacyEncoding::Gb18030, LegacyEncoding::Big5, LegacyEncoding::ShiftJis,
            LegacyEncoding::Windows1252, LegacyEncoding::Utf8};
        const auto system = std::find(result.begin(), result.end(), SystemLegacyEncoding());
        if (system != result.end()) {
            std::rotate(result.begin(), system, system + 1);
        }
        return result;
    }();
    return order;
}

std::wstring DecodeLegacyText(std::string_view bytes, LegacyEncoding encoding) {
    if (bytes.empty()) {
        return {};
    }
    switch (encoding) {
    case LegacyEncoding::Utf8:
        return Utf8ToWide(bytes, InvalidUtf8::Replace);
    case LegacyEncoding::Gb18030:
    case LegacyEncoding::Big5:
    case LegacyEncoding::ShiftJis:
    case LegacyEncoding::Windows1252:
        // Every candidate reads bytes below 0x80 as ASCII (Shift_JIS as the
        // Windows code page 932 does), and most tag text is plain ASCII:
        // widening each byte gives the same characters as the converter.
        if (IsAsciiOnly(bytes)) {
            return std::wstring(bytes.begin(), bytes.end());
        }
        return DecodeSystemCodePage(bytes, encoding);
    case LegacyEncoding::Forced:
        if (const std::optional<std::string>& forced = ForcedLegacyCodePage()) {
            return DecodeForced(bytes, *forced);
        }
        break;
    case LegacyEncoding::Ascii:
        break;
    }
    // ASCII text. A byte above 0x7F does not belong here and is no character.
    std::wstring text(bytes.begin(), bytes.end());
    std::replace_if(
        text.begin(), text.end(), [](wchar_t ch) { return ch > 0x7F; }, L'\uFFFD');
    return text;
}

} // namespace platform
