#include "platform/CPrivateFolder.h"
#include "platform/TempFolder.h"
#include "platform/Win32Error.h"
#include "platform/Win32Path.h"

#include <atomic>
#include <string>
#include <windows.h>

namespace platform {
namespace {

// Names already taken by a process that had the same id before are skipped;
// this many tries cannot all fail without something being badly wrong.
constexpr int kNameTries = 1000;

std::atomic<unsigned> g_nextSerial{0};

} // namespace

CPrivateFolder::~CPrivateFolder() {
    Remove();
}

// The user's temporary folder is readable by the user alone, so one folder
// per process and per object inside it is all that keeps runs apart.
std::error_code CPrivateFolder::Create() {
    Remove();
    const std::filesystem::path base = GetTempFolder();
    for (int i = 0; i < kNameTries; ++i) {
        const std::filesystem::path path =
            base / (L"tunebrisk-" + std::to_wstring(GetCurrentProcessId()) + L"." +
                    std::to_wstring(g_nextSerial.fetch_add(1)));
        if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
            m_path = path;
            return {};
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return LastWin32Error();
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

void CPrivateFolder::Remove() {
    if (!m_path.empty()) {
        RemoveDirectoryW(SystemPath(m_path).c_str());
        m_path.clear();
    }
}

} // namespace platform
