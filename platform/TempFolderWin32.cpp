#include "platform/TempFolder.h"

#include <string>
#include <windows.h>

namespace platform {

std::filesystem::path GetTempFolder() {
    // The system's answer can exceed MAX_PATH, so the buffer is sized from it.
    const DWORD needed = GetTempPathW(0, nullptr);
    if (needed > 0) {
        std::wstring buffer(needed, L'\0');
        const DWORD length = GetTempPathW(needed, buffer.data());
        if (length > 0 && length < needed) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
    }
    return std::filesystem::path(L"C:\\Windows\\Temp");
}

} // namespace platform
