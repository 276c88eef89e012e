#pragma once

#include "platform/CReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tags {

// The bytes a tag reader looks at: an open file or a block of memory. File
// data is read through a small window so that the header and the first frames
// cost one read, and bytes never asked for (a cover picture) are never read.
class CTagInput {
public:
    CTagInput() = default;
    CTagInput(const CTagInput&) = delete;
    CTagInput& operator=(const CTagInput&) = delete;

    // Opens a file for reading only; false when it cannot be opened.
    bool OpenFile(const std::filesystem::path& path);
    void OpenMemory(std::span<const std::uint8_t> bytes);

    // The bytes at [offset, offset + count), fewer where the input ends. The
    // span stays valid until the next call.
    std::span<const std::uint8_t> Fetch(std::uint64_t offset, std::size_t count);
    // The length of the input; nullopt when a file cannot tell it.
    std::optional<std::uint64_t> Size();
    // True once a file read failed (not merely ended), such as on a folder.
    bool Failed() const { return m_failed; }

private:
    bool WindowHolds(std::uint64_t offset, std::size_t count) const;
    void FillWindow(std::uint64_t offset, std::size_t count);

    bool m_isFile = false;
    bool m_failed = false;
    platform::CReadOnlyFile m_file;
    std::span<const std::uint8_t> m_memory;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    bool m_windowAtEnd = false;
};

} // namespace tags
