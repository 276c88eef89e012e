#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace platform {

// A file that only grows at its end, written through a shared memory
// mapping: an append is a copy into memory that is already part of the
// system's file cache, so it survives the death of the process (a kill
// included) without a system call of its own. The file is grown ahead in
// chunks, whose unused tail reads as zero bytes; Finish cuts it to the
// bytes appended and puts them on disk. A reader therefore takes the bytes
// up to the first zero byte.
//
// Space for each chunk is reserved when the system can, so that a full disk
// is an append that fails rather than a fault on a later write.
class CMappedAppendFile {
public:
    CMappedAppendFile() = default;
    ~CMappedAppendFile();
    CMappedAppendFile(const CMappedAppendFile&) = delete;
    CMappedAppendFile& operator=(const CMappedAppendFile&) = delete;

    // The file is locked (FileLock.h) for as long as it is open here, so
    // that another run can tell that its writer is still at work; a file
    // another handle holds locked gives std::errc::device_or_resource_busy.

    // Makes a new file; std::errc::file_exists when the name is taken.
    std::error_code Create(const std::filesystem::path& path);
    // Opens an existing file and locks it; nothing is dropped or appended
    // before StartAt, so the file can be read once it is held.
    std::error_code Open(const std::filesystem::path& path);
    // Appends from now on after the first usedLength bytes of the file
    // opened; anything after them is dropped.
    std::error_code StartAt(std::uint64_t usedLength);
    // Open, then StartAt.
    std::error_code OpenAt(const std::filesystem::path& path, std::uint64_t usedLength);

    bool IsOpen() const;
    // False when the file could not grow (a full disk, say); nothing of the
    // bytes is then written.
    bool Append(std::string_view bytes);
    // Puts the bytes appended so far on disk (their data, and what the system
    // needs to find them again), without cutting the file. The one call that
    // may be made from another thread while Append goes on.
    std::error_code SyncData();
    // Cuts the file to the bytes appended and waits until they are on disk.
    std::error_code Finish();
    // Finishes (when still open) and lets the file go.
    std::error_code Close();
    std::uint64_t UsedLength() const { return m_used; }

private:
    // Takes a handle just opened: locks it, or closes it again.
    std::error_code Adopt(std::intptr_t handle);
    bool Grow(std::uint64_t needed);
    void Unmap();

    // Guards the view against SyncData where the system needs the view for
    // it (Windows): Grow maps it anew.
    std::mutex m_viewLock;
    std::intptr_t m_handle = -1;  // a descriptor on POSIX, a HANDLE on Windows
    std::intptr_t m_mapping = -1; // the mapping object on Windows
    char* m_view = nullptr;
    std::uint64_t m_mapped = 0;
    std::uint64_t m_used = 0;
};

} // namespace platform
