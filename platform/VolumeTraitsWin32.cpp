#include "platform/VolumeTraits.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <string>
#include <windows.h>

namespace platform {
namespace {

// Times are counted in 100 ns steps on Windows.
constexpr std::int64_t kSecond = 10000000;

// Every volume Windows reaches keeps to its name rule and compares names
// without case; the filesystem's name tells how fine its times are.
VolumeTraits TraitsOfName(const std::wstring& name, DWORD flags) {
    VolumeTraits traits;
    traits.windowsNames = true;
    traits.caseInsensitive = true;
    if (name == L"FAT" || name == L"FAT32") {
        traits.kind = VolumeKind::Fat;
        traits.timeStep = 2 * kSecond;
    } else if (name == L"exFAT") {
        traits.kind = VolumeKind::ExFat;
        traits.timeStep = kSecond / 100;
    } else if (name == L"NTFS") {
        traits.kind = VolumeKind::Ntfs;
    }
    traits.keepsPermissions = (flags & FILE_PERSISTENT_ACLS) != 0;
    return traits;
}

} // namespace

VolumeTraits TraitsOfHandle(std::intptr_t handle) {
    wchar_t name[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(reinterpret_cast<HANDLE>(handle), nullptr, 0, nullptr,
                                       nullptr, &flags, name, MAX_PATH + 1)) {
        VolumeTraits traits;
        traits.windowsNames = true;
        traits.caseInsensitive = true;
        return traits;
    }
    return TraitsOfName(name, flags);
}

VolumeTraits TraitsOfPath(const std::filesystem::path& path) {
    Win32Handle handle(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return TraitsOfHandle(reinterpret_cast<std::intptr_t>(handle.Get()));
}

} // namespace platform
