/*
 * Picks the encoder for a text by its encoding: Ascii and Utf8 are handled here, Forced is
 * refused, and the rest goes to the platform's EncodeSystemCodePage.
 */
#include "platform/LegacyTextEncoder.h"

#include "platform/TextCodec.h"

#include <algorithm>

namespace platform {

std::optional<std::string> EncodeLegacyText(std::wstring_view text, LegacyEncoding encoding) {
    switch (encoding) {
    case LegacyEncoding::Ascii:
        // Empty text passes and gives an empty string, not nullopt.
        if (!std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; })) {
            return std::nullopt;
        }
        return std::string(text.begin(), text.end());
    case LegacyEncoding::Utf8:
        return WideToUtf8(text);
    case LegacyEncoding::Forced:
        return std::nullopt;
    default:
        return EncodeSystemCodePage(text, encoding);
    }
}

} // namespace platform
