/*
 * Copies frame contents into a fixed block, or into a growing vector when they do not fit there. A
 * frame records the store, offset and size rather than a pointer, so it stays valid when the
 * vector moves.
 */
#include "tags/CId3v2FrameList.h"

#include <algorithm>

namespace tags {

void CId3v2FrameList::Clear() {
    m_count = 0;
    m_inlineUsed = 0;
    m_heap.clear();
}

bool CId3v2FrameList::Put(const std::array<char, 4>& id, std::span<const std::uint8_t> content) {
    const auto end = m_frames.begin() + static_cast<std::ptrdiff_t>(m_count);
    auto it = std::find_if(m_frames.begin(), end, [&](const Id3v2Frame& frame) {
        return frame.Is(std::string_view(id.data(), id.size()));
    });
    // A known id reuses its slot even in a full list; only a new id needs a free one.
    if (it == end) {
        if (m_count == m_frames.size()) {
            return false;
        }
        ++m_count;
    }
    Id3v2Frame& frame = *it;
    frame.id = id;
    frame.size = content.size();
    // With 500 of the 512 bytes used, 12 more still fit and 13 go to the heap. Replaced content
    // keeps its old space until Clear.
    frame.onHeap = content.size() > m_inline.size() - m_inlineUsed;
    if (frame.onHeap) {
        frame.offset = m_heap.size();
        m_heap.insert(m_heap.end(), content.begin(), content.end());
    } else {
        frame.offset = m_inlineUsed;
        std::copy(content.begin(), content.end(),
                  m_inline.begin() + static_cast<std::ptrdiff_t>(m_inlineUsed));
        m_inlineUsed += content.size();
    }
    return true;
}

const Id3v2Frame* CId3v2FrameList::Find(std::string_view id) const {
    // Clear resets only the count, so slots past it may hold frames of an earlier tag.
    const auto end = m_frames.begin() + static_cast<std::ptrdiff_t>(m_count);
    const auto it =
        std::find_if(m_frames.begin(), end, [&](const Id3v2Frame& frame) { return frame.Is(id); });
    return it == end ? nullptr : &*it;
}

std::span<const std::uint8_t> CId3v2FrameList::Content(const Id3v2Frame& frame) const {
    if (frame.onHeap) {
        return std::span<const std::uint8_t>(m_heap).subspan(frame.offset, frame.size);
    }
    return std::span<const std::uint8_t>(m_inline).subspan(frame.offset, frame.size);
}

} // namespace tags
