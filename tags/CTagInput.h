#pragma once

#include "platform/CReadOnlyFile.h"

#include <array>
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
    // The stamp of the open file; nothing for memory or a file that cannot
    // be looked at. Its size then serves Size() without another look.
    std::optional<platform::FileStamp> Stamp();
    // True once a file read failed (not merely ended), such as on a folder.
    bool Failed() const { return m_failed; }

private:
    // One read of this size takes the tag header together with the text
    // frames of a typical tag, and costs little more than a read of ten bytes;
    // it also holds the first bytes a content fingerprint takes.
    static constexpr std::size_t kWindowSize = 4096;

    bool WindowHolds(std::uint64_t offset, std::size_t count) const;
    void FillWindow(std::uint64_t offset, std::size_t count);
    void FillLargeWindow(std::uint64_t offset, std::size_t count);

    bool m_isFile = false;
    bool m_failed = false;
    platform::CReadOnlyFile m_file;
    std::optional<std::uint64_t> m_stampedSize;
    std::span<const std::uint8_t> m_memory;
    // The bytes held: a span over m_small, or over m_large for a request that
    // does not fit. m_small is left unfilled: only the bytes a read delivered
    // are ever in the window, so zeroing it would be wasted work per file.
    std::span<const std::uint8_t> m_window;
    std::array<std::uint8_t, kWindowSize> m_small;
    std::vector<std::uint8_t> m_large;
    std::uint64_t m_windowStart = 0;
    bool m_windowAtEnd = false;
};

} // namespace tags
