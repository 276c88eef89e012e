#pragma once

#include "platform/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace platform {

// An existing file opened for reading only, read at given offsets. Each read
// is one system call with no seek and no user-space buffer, which is what
// makes reading a tag at the start of many files cheap.
class CReadOnlyFile {
public:
    CReadOnlyFile() = default;
    ~CReadOnlyFile();
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // Opens a file without ever waiting: a pipe opens at once, and every
    // ReadAt on it, as on a folder, fails at once instead of waiting for a
    // writer. A sibling must keep that: no open or read may block. Where the
    // system allows, reading leaves the file's access time as it was.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return m_handle != -1; }
    // Reads up to data.size() bytes at the offset; fewer only at the end of
    // the file. nullopt when the read fails (as on a folder).
    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> data);
    std::optional<std::uint64_t> Size() const;
    // The stamp of the open file: nothing when it cannot be looked at.
    std::optional<FileStamp> Stamp() const;

private:
    std::intptr_t m_handle = -1; // a descriptor on POSIX, a HANDLE on Windows
};

} // namespace platform
