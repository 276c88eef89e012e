#pragma once

#include <cstdint>
#include <filesystem>

// What a volume is like, as far as moving files onto it and off it goes. The
// POSIX sibling tells the filesystem from the volume's own type and, for a
// filesystem in user space, from the mount's type in the mount table (and
// the first sector of its device where that says no more); the Windows
// sibling asks the system for the filesystem's name.
namespace platform {

enum class VolumeKind {
    Other,      // a filesystem of the system itself: every name it takes is kept
    Fat,        // FAT12/16/32 (vfat, msdos, fusefat)
    ExFat,      // exFAT
    Ntfs,       // NTFS
    Share,      // an SMB/CIFS network share
    WindowsAny, // a Windows filesystem in user space that could not be told apart
};

struct VolumeTraits {
    VolumeKind kind = VolumeKind::Other;
    // Names follow the Windows rule (WindowsNames.h): whatever its driver
    // takes here, a name Windows refuses cannot be opened on Windows.
    bool windowsNames = false;
    // Two names that differ only in case are one name to Windows.
    bool caseInsensitive = false;
    // Owner and mode are stored; where they are not, the driver shows one
    // made-up mode for every file (often 0777).
    bool keepsPermissions = true;
    // The driver sets a file's modification time when it renames the file.
    bool renameSetsTime = false;
    // The driver takes only ASCII names.
    bool asciiNamesOnly = false;
    // The step in which the volume stores modification times, in the unit of
    // FileStamp::modified: 2 s on FAT, 10 ms on exFAT.
    std::int64_t timeStep = 1;
};

// The traits of the volume that holds the folder (or file) the path names,
// links followed; those of an ordinary volume when it cannot be looked at.
VolumeTraits TraitsOfPath(const std::filesystem::path& path);
// The same for an open file or folder: a descriptor on POSIX, a HANDLE on
// Windows.
VolumeTraits TraitsOfHandle(std::intptr_t handle);

} // namespace platform
