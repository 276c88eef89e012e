#include "platform/LegacyCodePage.h"

#include <array>
#include <cerrno>
#include <exception>
#include <iconv.h>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv descriptors carry shift state and must not be shared between threads.
// Opening one costs far more than a short tag field, so each thread keeps the
// last one it used.
class CThreadConverter {
public:
    ~CThreadConverter() { Close(); }

    iconv_t Get(const std::string& codePage) {
        if (m_cd == kNoConverter || m_codePage != codePage) {
            Close();
            m_cd = iconv_open("WCHAR_T", codePage.c_str());
            m_codePage = codePage;
        }
        return m_cd;
    }

private:
    void Close() {
        if (m_cd != kNoConverter) {
            iconv_close(m_cd);
            m_cd = kNoConverter;
        }
    }

    iconv_t m_cd = kNoConverter;
    std::string m_codePage;
};

thread_local CThreadConverter t_converter;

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

std::string SystemLegacyCodePage() {
    return std::string(kDefaultLegacyCodePage);
}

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
    iconv_t cd = t_converter.Get(codePage);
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

} // namespace platform
