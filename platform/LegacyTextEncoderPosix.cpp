#include "platform/LegacyTextEncoder.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The same converters DecodeSystemCodePage reads with.
const char* IconvName(LegacyEncoding encoding) {
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        return "GB18030";
    case LegacyEncoding::Big5:
        return "CP950";
    case LegacyEncoding::ShiftJis:
        return "CP932";
    case LegacyEncoding::Windows1252:
        return "CP1252";
    default:
        return nullptr;
    }
}

// Owns one conversion descriptor. Files are rewritten a few at a time, so
// each text opens its own.
class CConverter {
public:
    explicit CConverter(const char* name) : m_cd(iconv_open(name, "WCHAR_T")) {}
    ~CConverter() {
        if (m_cd != kNoConverter) {
            iconv_close(m_cd);
        }
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

std::optional<std::string> EncodeSystemCodePage(std::wstring_view text, LegacyEncoding encoding) {
    const char* name = IconvName(encoding);
    if (name == nullptr) {
        return std::nullopt;
    }
    const CConverter converter(name);
    if (converter.Get() == kNoConverter) {
        return std::nullopt;
    }
    std::string out;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(wchar_t);
    std::array<char, 1024> buffer;
    // The text first, then one call that writes out any shift state.
    for (bool flushed = false; !flushed;) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        flushed = inLeft == 0;
        const std::size_t result = flushed
                                       ? iconv(converter.Get(), nullptr, nullptr, &outPtr, &outLeft)
                                       : iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (result == static_cast<std::size_t>(-1) && errno == E2BIG) {
            flushed = false;
            continue;
        }
        // A character the encoding lacks, or one written only approximately,
        // means no text at all.
        if (result != 0) {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace platform
