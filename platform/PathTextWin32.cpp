#include "platform/PathText.h"

namespace platform {

// Windows paths are UTF-16 already, so wide text is the native form.
std::wstring PathToWide(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path WideToPath(const std::wstring& text) {
    return std::filesystem::path(text);
}

} // namespace platform
