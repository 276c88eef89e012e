#include "platform/PathText.h"

namespace platform {

// Windows paths are UTF-16 already, so wide text is the native form.
std::wstring PathToWide(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path WideToPath(const std::wstring& text) {
    return std::filesystem::path(text);
}

std::wstring NativeToWide(NativeView native) {
    return std::wstring(native);
}

NativeText WideToNative(std::wstring_view text) {
    return NativeText(text);
}

void AppendNativeAsUtf16(std::u16string& out, NativeView native) {
    out.reserve(out.size() + native.size());
    for (wchar_t unit : native) {
        out.push_back(static_cast<char16_t>(unit));
    }
}

bool FitsPathLimit(NativeView) {
    return true;
}

} // namespace platform
