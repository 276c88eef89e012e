#include "tags/CId3v2FrameList.h"

#include <algorithm>
#include <cstring>

namespace tags {
namespace {

// Enough for the text frames of a typical tag, so that one block serves them.
constexpr std::size_t kTypicalContent = 256;

} // namespace

void CId3v2FrameList::Clear() {
    m_count = 0;
    m_bytes.clear();
}

bool CId3v2FrameList::Add(const std::array<char, 4>& id, std::span<const std::uint8_t> content) {
    if (m_count == m_frames.size()) {
        return false;
    }
    if (m_bytes.capacity() == 0) {
        m_bytes.reserve(std::max(kTypicalContent, content.size()));
    }
    m_frames[m_count++] = {id, m_bytes.size(), content.size()};
    m_bytes.insert(m_bytes.end(), content.begin(), content.end());
    return true;
}

const Id3v2Frame* CId3v2FrameList::Find(std::string_view id) const {
    if (id.size() < 4) {
        return nullptr;
    }
    const auto end = m_frames.begin() + static_cast<std::ptrdiff_t>(m_count);
    const auto it = std::find_if(m_frames.begin(), end, [&](const Id3v2Frame& frame) {
        return std::memcmp(frame.id.data(), id.data(), 4) == 0;
    });
    return it == end ? nullptr : &*it;
}

std::span<const std::uint8_t> CId3v2FrameList::Content(const Id3v2Frame& frame) const {
    return std::span<const std::uint8_t>(m_bytes).subspan(frame.offset, frame.size);
}

} // namespace tags
