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

// The longest character of any code page here: GB18030 has four bytes.
constexpr std::size_t kLongestCharacter = 4;

// Code pages whose decoder takes no flags at all (Windows refuses
// MB_ERR_INVALID_CHARS for them).
bool RefusesInvalidInput(UINT codePage) {
    return codePage != CP_UTF7 && codePage != 42 && !(codePage >= 50220 && codePage <= 50229) &&
           codePage != 52936 && !(codePage >= 57002 && codePage <= 57011);
}

bool DecodeStrictly(UINT codePage, std::string_view bytes, std::wstring& out) {
    out.clear();
    if (bytes.empty()) {
        return true;
    }
    const DWORD flags = RefusesInvalidInput(codePage) ? MB_ERR_INVALID_CHARS : 0;
    const int inLength = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), inLength, nullptr, 0);
    if (needed <= 0 || flags == 0) {
        return needed > 0 && flags != 0;
    }
    out.assign(static_cast<std::size_t>(needed), L'\0');
    return MultiByteToWideChar(codePage, flags, bytes.data(), inLength, out.data(), needed) ==
           needed;
}

std::wstring DecodeLeniently(UINT codePage, std::string_view bytes) {
    const int inLength = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), inLength, nullptr, 0);
    if (needed <= 0) {
        return std::wstring(bytes.size(), L'\uFFFD');
    }
    std::wstring text(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), inLength, text.data(), needed);
    return text;
}

} // namespace

bool IsCodePageKnown(const std::string& codePage) {
    return CodePageOf(codePage).has_value();
}

// Invalid byte sequences become U+FFFD, as on every system: the detection of
// a tag's encoding counts them. The system's decoder is asked to refuse them,
// and where it does, the text is decoded piece by piece, each piece the
// shortest run of bytes the code page takes as characters.
std::optional<std::wstring> DecodeCodePageText(std::string_view bytes,
                                               const std::string& codePage) {
    const std::optional<UINT> number = CodePageOf(codePage);
    if (!number) {
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        bytes = bytes.substr(0, INT_MAX);
    }
    std::wstring text;
    if (DecodeStrictly(*number, bytes, text)) {
        return text;
    }
    if (!RefusesInvalidInput(*number)) {
        return DecodeLeniently(*number, bytes);
    }
    text.clear();
    while (!bytes.empty()) {
        std::size_t used = 0;
        for (std::size_t length = 1; length <= kLongestCharacter && length <= bytes.size();
             ++length) {
            std::wstring piece;
            if (DecodeStrictly(*number, bytes.substr(0, length), piece)) {
                text += piece;
                used = length;
                break;
            }
        }
        if (used == 0) {
            text += L'\uFFFD';
            used = 1;
        }
        bytes.remove_prefix(used);
    }
    return text;
}

LegacyEncoding SystemLegacyEncoding() {
    switch (GetACP()) {
    case 936:
    case 54936:
        return LegacyEncoding::Gb18030;
    case 950:
        return LegacyEncoding::Big5;
    case 932:
        return LegacyEncoding::ShiftJis;
    case CP_UTF8:
        return LegacyEncoding::Utf8;
    default:
        return LegacyEncoding::Windows1252;
    }
}

std::wstring DecodeSystemCodePage(std::string_view bytes, LegacyEncoding encoding) {
    const char* name = "CP1252";
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        name = "GB18030";
        break;
    case LegacyEncoding::Big5:
        name = "CP950";
        break;
    case LegacyEncoding::ShiftJis:
        name = "CP932";
        break;
    default:
        break;
    }
    std::optional<std::wstring> text = DecodeCodePageText(bytes, name);
    if (!text) {
        return std::wstring(bytes.size(), L'\uFFFD');
    }
    // Windows-1252 leaves five bytes unassigned; Windows decodes them to the
    // control characters of the same value, which no tag means, so they count
    // as invalid here as on every other system.
    if (encoding == LegacyEncoding::Windows1252) {
        for (wchar_t& c : *text) {
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
                c = L'\uFFFD';
            }
        }
    }
    return std::move(*text);
}

} // namespace platform
