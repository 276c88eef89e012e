#include "tags/CTagInput.h"

#include <algorithm>

namespace tags {
namespace {

// One read of this size takes the tag header together with the text frames of
// a typical tag, and costs little more than a read of ten bytes.
constexpr std::size_t kWindowSize = 1024;
// A large request is read in pieces, so that a size claimed by a damaged file
// never allocates more than the data actually present (at most twice).
constexpr std::size_t kFirstChunk = 64 * 1024;

} // namespace

bool CTagInput::OpenFile(const std::filesystem::path& path) {
    m_isFile = true;
    return m_file.Open(path);
}

void CTagInput::OpenMemory(std::span<const std::uint8_t> bytes) {
    m_isFile = false;
    m_memory = bytes;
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
    if (offset < m_windowStart || offset - m_windowStart >= m_window.size()) {
        return {};
    }
    const std::size_t start = static_cast<std::size_t>(offset - m_windowStart);
    return std::span<const std::uint8_t>(m_window).subspan(
        start, std::min(count, m_window.size() - start));
}

std::optional<std::uint64_t> CTagInput::Size() {
    if (!m_isFile) {
        return m_memory.size();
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
    return inWindow <= m_window.size() && count <= m_window.size() - inWindow;
}

void CTagInput::FillWindow(std::uint64_t offset, std::size_t count) {
    m_window.clear();
    m_windowStart = offset;
    m_windowAtEnd = true;
    const std::size_t wanted = std::max(count, kWindowSize);
    std::size_t chunk = std::min(wanted, kFirstChunk);
    while (m_window.size() < wanted) {
        const std::size_t have = m_window.size();
        m_window.resize(have + chunk);
        const std::optional<std::size_t> got =
            m_file.ReadAt(offset + have, std::span<std::uint8_t>(m_window).subspan(have));
        m_window.resize(have + got.value_or(0));
        if (!got) {
            m_failed = true;
            return;
        }
        if (*got < chunk) {
            return;
        }
        chunk = std::min(wanted - m_window.size(), m_window.size());
    }
    m_windowAtEnd = false;
}

} // namespace tags
