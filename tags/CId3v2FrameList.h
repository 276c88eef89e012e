#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tags {

// One frame as the reader keeps it: the four-character id (ID3v2.2 ids are
// kept under their ID3v2.3 names) and where its content lies in the list's
// bytes.
struct Id3v2Frame {
    std::array<char, 4> id{};
    bool onHeap = false;
    std::size_t offset = 0;
    std::size_t size = 0;

    // True when the id is the first four characters of `other`.
    bool Is(std::string_view other) const {
        return other.size() >= 4 && id[0] == other[0] && id[1] == other[1] && id[2] == other[2] &&
               id[3] == other[3];
    }
};

// The frames a tag reader keeps, in file order, with their content ready to
// decode. The content is decoded only when a field is asked for. Text frames
// are short, so their content is kept inside the list itself; only content
// that does not fit there goes to the heap.
class CId3v2FrameList {
public:
    // One frame for each of the five fields and one for the recording date.
    static constexpr std::size_t kCapacity = 6;

    void Clear();
    // Keeps a copy of the content, in place of the frame of the same id if
    // the list holds one; false when the list is full.
    bool Put(const std::array<char, 4>& id, std::span<const std::uint8_t> content);
    // The frame with this id (its first four characters); null when there is
    // none.
    const Id3v2Frame* Find(std::string_view id) const;
    std::span<const std::uint8_t> Content(const Id3v2Frame& frame) const;
    // The frames kept, in the order in which they were first put.
    std::span<const Id3v2Frame> Frames() const { return {m_frames.data(), m_count}; }

private:
    static constexpr std::size_t kInlineBytes = 512;

    std::array<Id3v2Frame, kCapacity> m_frames{};
    std::size_t m_count = 0;
    // Only the first m_inlineUsed bytes are ever read, so the block is not
    // zeroed for every tag.
    std::array<std::uint8_t, kInlineBytes> m_inline;
    std::size_t m_inlineUsed = 0;
    std::vector<std::uint8_t> m_heap;
};

} // namespace tags
