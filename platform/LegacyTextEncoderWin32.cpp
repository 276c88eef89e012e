#include "platform/LegacyTextEncoder.h"

#include <climits>
#include <windows.h>

namespace platform {
namespace {

// The code page DecodeSystemCodePage reads with; 0 for none.
UINT CodePageOf(LegacyEncoding encoding) {
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        // Wine has no GB18030 tables; GBK writes every character it has
        // with the same two bytes.
        return IsValidCodePage(54936) ? 54936 : 936;
    case LegacyEncoding::Big5:
        return 950;
    case LegacyEncoding::ShiftJis:
        return 932;
    case LegacyEncoding::Windows1252:
        return 1252;
    default:
        return 0;
    }
}

} // namespace

std::optional<std::string> EncodeSystemCodePage(std::wstring_view text, LegacyEncoding encoding) {
    const UINT codePage = CodePageOf(encoding);
    if (codePage == 0 || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(text.size());
    // GB18030 holds every character and takes neither flag nor default.
    const bool complete = codePage == 54936;
    const DWORD flags = complete ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = complete ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr,
                                         usedDefaultOut);
    if (size <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), size, nullptr,
                            usedDefaultOut) != size ||
        usedDefault) {
        return std::nullopt;
    }
    return out;
}

} // namespace platform
