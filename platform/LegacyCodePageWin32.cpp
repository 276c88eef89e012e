#include "platform/LegacyCodePage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <windows.h>

namespace platform {
namespace {

struct NamedCodePage {
    std::string_view name;
    UINT codePage;
    // Taken when the system lacks the first choice: Wine has no GB18030
    // tables, and GBK decodes every two-byte sequence of GB18030 alike.
    UINT fallback = 0;
};

// The encoding names that users and the other systems' converter know, for
// the code pages Windows decodes. "CP" followed by a number and a bare number
// are taken as code page numbers.
constexpr NamedCodePage kNames[] = {
    {"GB18030", 54936, 936}, {"GBK", 936},          {"GB2312", 936},        {"EUC-CN", 936},
    {"BIG5", 950},           {"BIG5-HKSCS", 950},   {"SHIFT_JIS", 932},     {"SJIS", 932},
    {"EUC-JP", 20932},       {"EUC-KR", 949},       {"EUC-TW", 51950},      {"UTF-8", CP_UTF8},
    {"UTF-7", CP_UTF7},      {"HZ", 52936},         {"ISO-2022-JP", 50220}, {"ISO-2022-KR", 50225},
    {"ASCII", 20127},        {"US-ASCII", 20127},   {"KOI8-R", 20866},      {"KOI8-U", 21866},
    {"ISO-8859-1", 28591},   {"ISO-8859-2", 28592}, {"ISO-8859-5", 28595},  {"ISO-8859-7", 28597},
    {"ISO-8859-15", 28605},  {"ACP", CP_ACP},       {"CP_ACP", CP_ACP},
};

char AsciiUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::optional<UINT> ParseNumber(std::string_view text) {
    UINT value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The code page a name stands for, when Windows can decode it.
std::optional<UINT> CodePageOf(std::string_view name) {
    std::optional<UINT> codePage;
    for (const NamedCodePage& known : kNames) {
        if (SameNameIgnoringCase(known.name, name)) {
            codePage = known.codePage == CP_ACP ? GetACP() : known.codePage;
            if (!IsValidCodePage(*codePage) && known.fallback != 0) {
                codePage = known.fallback;
            }
        }
    }
    for (std::string_view prefix : {"CP", "WINDOWS-"}) {
        if (!codePage && name.size() > prefix.size() &&
            SameNameIgnoringCase(name.substr(0, prefix.size()), prefix)) {
            codePage = ParseNumber(name.substr(prefix.size()));
        }
    }
    if (!codePage) {
        codePage = ParseNumber(name);
    }
    if (!codePage || !IsValidCodePage(*codePage)) {
        return std::nullopt;
    }
    return codePage;
}

} // namespace

std::string SystemLegacyCodePage() {
    return "CP" + std::to_string(GetACP());
}

bool IsCodePageKnown(const std::string& codePage) {
    return CodePageOf(codePage).has_value();
}

// The system's decoder without flags, as the readers of this system use it:
// what it does with bytes that are invalid in the code page is its own rule.
std::optional<std::wstring> DecodeCodePageText(std::string_view bytes,
                                               const std::string& codePage) {
    const std::optional<UINT> number = CodePageOf(codePage);
    if (!number) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::wstring();
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        bytes = bytes.substr(0, INT_MAX);
    }
    const int inLength = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(*number, 0, bytes.data(), inLength, nullptr, 0);
    if (needed <= 0) {
        return std::wstring(bytes.size(), L'\uFFFD');
    }
    std::wstring text(static_cast<std::size_t>(needed), L'\0');
    const int written =
        MultiByteToWideChar(*number, 0, bytes.data(), inLength, text.data(), needed);
    text.resize(static_cast<std::size_t>(std::max(written, 0)));
    return text;
}

} // namespace platform
