#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <climits>

namespace platform {

// A POSIX path is a byte string; the codec's byte escapes let names that are
// not valid UTF-8 come back as the same bytes.
std::wstring PathToWide(const std::filesystem::path& path) {
    return Utf8ToWide(path.native());
}

std::filesystem::path WideToPath(const std::wstring& text) {
    return std::filesystem::path(WideToUtf8(text));
}

std::wstring NativeToWide(NativeView native) {
    return Utf8ToWide(native);
}

NativeText WideToNative(std::wstring_view text) {
    return WideToUtf8(text);
}

void AppendNativeAsUtf16(std::u16string& out, NativeView native) {
    AppendUtf8AsUtf16(out, native);
}

bool FitsPathLimit(NativeView fullPath) {
    return fullPath.size() < PATH_MAX;
}

} // namespace platform
