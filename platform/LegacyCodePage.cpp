#include "platform/LegacyCodePage.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

std::string ChooseLegacyCodePage(const char* setting, std::string& warning) {
    warning.clear();
    if (setting == nullptr || *setting == '\0') {
        return std::string(kDefaultLegacyCodePage);
    }
    std::string name(setting);
    if (IsCodePageKnown(name)) {
        return name;
    }
    warning = "TUNEBRISK_CODEPAGE names an unknown encoding \"" + name + "\"; using " +
              std::string(kDefaultLegacyCodePage) + " instead";
    return std::string(kDefaultLegacyCodePage);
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
    std::optional<std::wstring> text = DecodeCodePageText(bytes, LegacyCodePageName());
    return text ? std::move(*text) : std::wstring(bytes.size(), L'\uFFFD');
}

} // namespace platform
