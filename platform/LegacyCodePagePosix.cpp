#include "platform/LegacyCodePage.h"

#include <array>
#include <cerrno>
#include <exception>
#include <iconv.h>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv descriptors carry shift state and must not be shared between threads.
// Opening one costs far more than a short tag field, and a mixed collection
// switches between a few encodings all the time, so each thread keeps one
// descriptor for each of the last few encodings it used.
class CThreadConverters {
public:
    CThreadConverters() = default;
    CThreadConverters(const CThreadConverters&) = delete;
    CThreadConverters& operator=(const CThreadConverters&) = delete;
    ~CThreadConverters() {
        for (Slot& slot : m_slots) {
            Close(slot);
        }
    }

    iconv_t Get(const std::string& codePage) {
        for (Slot& slot : m_slots) {
            if (slot.cd != kNoConverter && slot.codePage == codePage) {
                return slot.cd;
            }
        }
        // The descriptor opened longest ago makes room.
        Slot& slot = m_slots[m_next];
        m_next = (m_next + 1) % m_slots.size();
        Close(slot);
        slot.cd = iconv_open("WCHAR_T", codePage.c_str());
        slot.codePage = codePage;
        return slot.cd;
    }

private:
    struct Slot {
        iconv_t cd = kNoConverter;
        std::string codePage;
    };

    static void Close(Slot& slot) {
        if (slot.cd != kNoConverter) {
            iconv_close(slot.cd);
            slot.cd = kNoConverter;
        }
    }

    std::array<Slot, 6> m_slots;
    std::size_t m_next = 0;
};

thread_local CThreadConverters t_converters;

// Runs one conversion; returns false when iconv stopped at a bad or
// incomplete sequence, with `in` left at that sequence.
bool ConvertRun(iconv_t cd, const char*& in, std::size_t& inLeft, std::wstring& out,
                int& lastError) {
    // Tag fields are short: one pass through a buffer on the stack takes most
    // of them, and longer text simply takes more passes.
    std::array<wchar_t, 256> buffer;
    for (;;) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        std::size_t outLeft = buffer.size() * sizeof(wchar_t);
        char* inPtr = const_cast<char*>(in);
        std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        lastError = result == static_cast<std::size_t>(-1) ? errno : 0;
        in = inPtr;
        out.append(buffer.data(), reinterpret_cast<wchar_t*>(outPtr) - buffer.data());
        if (lastError != E2BIG) {
            return lastError == 0;
        }
    }
}

// Writes out what the converter still holds and returns it to its initial
// state. Some converters hold a character back until they see what follows:
// CP1258 keeps each letter in case a combining accent comes next.
void Flush(iconv_t cd, std::wstring& out) {
    std::array<wchar_t, 8> buffer;
    char* outPtr = reinterpret_cast<char*>(buffer.data());
    std::size_t outLeft = buffer.size() * sizeof(wchar_t);
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), reinterpret_cast<wchar_t*>(outPtr) - buffer.data());
}

} // namespace

bool IsCodePageKnown(const std::string& codePage) {
    iconv_t cd = iconv_open("WCHAR_T", codePage.c_str());
    if (cd == kNoConverter) {
        return false;
    }
    iconv_close(cd);
    return true;
}

std::optional<std::wstring> DecodeCodePageText(std::string_view bytes,
                                               const std::string& codePage) {
    iconv_t cd = t_converters.Get(codePage);
    if (cd == kNoConverter) {
        return std::nullopt;
    }
    // Every way out below flushes the converter, which leaves it in its
    // initial state for the next text; only an exception skips that.
    struct ResetOnThrow {
        iconv_t cd;
        int exceptions = std::uncaught_exceptions();
        ~ResetOnThrow() {
            if (std::uncaught_exceptions() > exceptions) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
    } resetOnThrow{cd};
    std::wstring out;
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    int lastError = 0;
    // Every failed run consumes at least one byte, so the loop ends.
    while (!ConvertRun(cd, in, inLeft, out, lastError)) {
        Flush(cd, out);
        out.push_back(L'\uFFFD');
        if (lastError != EILSEQ || inLeft == 0) {
            return out;
        }
        ++in;
        --inLeft;
    }
    Flush(cd, out);
    return out;
}

LegacyEncoding SystemLegacyEncoding() {
    return LegacyEncoding::Gb18030;
}

std::wstring DecodeSystemCodePage(std::string_view bytes, LegacyEncoding encoding) {
    // The Windows variants of Big5 and Shift_JIS: CP932 reads 0x5C as the
    // backslash and 0x7E as the tilde, as Windows taggers meant them, where
    // iconv's SHIFT_JIS gives a yen sign and an overline.
    static const std::string gb18030 = "GB18030";
    static const std::string big5 = "CP950";
    static const std::string shiftJis = "CP932";
    static const std::string windows1252 = "CP1252";
    const std::string* name = &windows1252;
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        name = &gb18030;
        break;
    case LegacyEncoding::Big5:
        name = &big5;
        break;
    case LegacyEncoding::ShiftJis:
        name = &shiftJis;
        break;
    default:
        break;
    }
    std::optional<std::wstring> text = DecodeCodePageText(bytes, *name);
    return text ? std::move(*text) : std::wstring(bytes.size(), L'\uFFFD');
}

} // namespace platform
