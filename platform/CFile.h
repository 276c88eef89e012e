#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace platform {

// A private read-write file such as the path list: created new, readable and
// writable by the owner only, never opened through a symbolic link, and held
// with an exclusive lock so a second instance of the program cannot share it.
// Writes go straight to the operating system with no user-space buffer; a
// caller that wants fewer system calls gathers its data first.
class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // Creates the file empty. An existing regular file of the same owner is
    // removed first; a symbolic link or another user's file at the path is
    // left alone and the creation fails.
    std::error_code CreatePrivate(const std::filesystem::path& path);

    bool IsOpen() const;
    // Writes all bytes in one system call where the system allows it.
    std::error_code Write(std::span<const std::byte> data);
    std::error_code Flush();
    std::error_code Seek(std::uint64_t position);
    // Reads up to data.size() bytes; returns how many were read (0 at the end).
    std::size_t Read(std::span<std::byte> data, std::error_code& ec);
    std::uint64_t GetLength(std::error_code& ec) const;
    void Close();
    // Deletes the file at the path while it is still open and locked, then
    // closes it, so no other instance can create its own file of that name
    // in between and lose it. A path that no longer names this file is left
    // alone. A sibling must keep the same order: delete, then release.
    std::error_code RemoveAndClose(const std::filesystem::path& path);

    // Deletes a file; a file that is already gone is not an error.
    static std::error_code Remove(const std::filesystem::path& path);

private:
    std::intptr_t m_handle = -1; // a descriptor on POSIX, a HANDLE on Windows
};

} // namespace platform
