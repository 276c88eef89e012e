/*
 * Serves byte ranges from memory or from a file through one Fetch. File data passes through a
 * window, a fixed buffer or, for larger requests, a growing vector, and requests inside it cost no
 * new read. A returned span points into the memory or the window, so a later Fetch from a file may
 * overwrite it. A short result by itself means that the data ends; read errors are remembered in
 * m_failed.
 */
#include "tags/CTagInput.h"

#include <algorithm>

namespace tags {
namespace {

// A large request is read in pieces, so that a size claimed by a damaged file
// never allocates more than the data actually present (at most twice).
constexpr std::size_t kFirstChunk = 64 * 1024;

} // namespace

bool CTagInput::OpenFile(const std::filesystem::path& path) {
    m_isFile = true;
    // A size remembered from an earlier file must not answer for this one.
    m_stampedSize.reset();
    return m_file.Open(path);
}

void CTagInput::OpenMemory(std::span<const std::uint8_t> bytes) {
    m_isFile = false;
    m_memory = bytes;
}

std::optional<platform::FileStamp> CTagInput::Stamp() {
    if (!m_isFile) {
        return std::nullopt;
    }
    std::optional<platform::FileStamp> stamp = m_file.Stamp();
    if (stamp) {
        // Spares Size a further query of the file.
        m_stampedSize = stamp->size;
    }
    return stamp;
}

std::span<const std::uint8_t> CTagInput::Fetch(std::uint64_t offset, std::size_t count) {
    if (!m_isFile) {
        if (offset >= m_memory.size()) {
            return {};
        }
        const std::size_t start = static_cast<std::size_t>(offset);
        return m_memory.subspan(start, std::min(count, m_memory.size() - start));
    }
    if (!WindowHolds(offset, count)) {
        FillWindow(offset, count);
    }
    // After a short or failed read the offset may lie at or past the window's end.
    if (offset < m_windowStart || offset - m_windowStart >= m_window.size()) {
        return {};
    }
    const std::size_t start = static_cast<std::size_t>(offset - m_windowStart);
    return m_window.subspan(start, std::min(count, m_window.size() - start));
}

std::optional<std::uint64_t> CTagInput::Size() {
    if (!m_isFile) {
        return m_memory.size();
    }
    if (m_stampedSize) {
        return m_stampedSize;
    }
    const std::optional<std::uint64_t> size = m_file.Size();
    if (!size) {
        m_failed = true;
    }
    return size;
}

bool CTagInput::WindowHolds(std::uint64_t offset, std::size_t count) const {
    if (offset < m_windowStart) {
        return false;
    }
    const std::uint64_t inWindow = offset - m_windowStart;
    if (m_windowAtEnd) {
        // The window already reaches the end of the file: nothing more exists.
        return inWindow <= m_window.size();
    }
    // Subtracting avoids an overflow with a huge count. In a window of 100 bytes from offset 1000,
    // a request at 1060 fits with 40 bytes but not with 41.
    return inWindow <= m_window.size() && count <= m_window.size() - inWindow;
}

void CTagInput::FillWindow(std::uint64_t offset, std::size_t count) {
    m_windowStart = offset;
    if (count > kWindowSize) {
        FillLargeWindow(offset, count);
        return;
    }
    // Fills the whole buffer whatever the count, so that nearby requests find their bytes there.
    const std::optional<std::size_t> got = m_file.ReadAt(offset, m_small);
    m_window = std::span<const std::uint8_t>(m_small).first(got.value_or(0));
    m_failed = m_failed || !got;
    // A failed read counts as the end too, so repeating the request at this offset does not read
    // again.
    m_windowAtEnd = !got || *got < m_small.size();
}

void CTagInput::FillLargeWindow(std::uint64_t offset, std::size_t count) {
    m_large.clear();
    // Holds for both early returns below, the failed and the short read.
    m_windowAtEnd = true;
    std::size_t chunk = std::min(count, kFirstChunk);
    while (m_large.size() < count) {
        const std::size_t have = m_large.size();
        m_large.resize(have + chunk);
        const std::optional<std::size_t> got =
            m_file.ReadAt(offset + have, std::span<std::uint8_t>(m_large).subspan(have));
        m_large.resize(have + got.value_or(0));
        // Set anew after each resize, which may have moved the vector's bytes.
        m_window = m_large;
        if (!got) {
            m_failed = true;
            return;
        }
        if (*got < chunk) {
            return;
        }
        // Doubles what is there, up to the rest: 200 KB are read as 64, 64 and 72 KB.
        chunk = std::min(count - m_large.size(), m_large.size());
    }
    // All the bytes asked for came, so the file may go on after them.
    m_windowAtEnd = false;
}

} // namespace tags
