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
    std::size_t offset = 0;
    std::size_t size = 0;
};

// The frames a tag reader keeps, in file order, with their content ready to
// decode. The content is decoded only when a field is asked for, and all of
// it shares one block, so that keeping a frame allocates nothing of its own.
class CId3v2FrameList {
public:
    // One frame for each of the five fields and one for the recording date.
    static constexpr std::size_t kCapacity = 6;

    void Clear();
    // Keeps a copy of the content; false once the list is full.
    bool Add(const std::array<char, 4>& id, std::span<const std::uint8_t> content);
    // The first frame with this id (its first four characters); null when
    // there is none.
    const Id3v2Frame* Find(std::string_view id) const;
    std::span<const std::uint8_t> Content(const Id3v2Frame& frame) const;

private:
    std::array<Id3v2Frame, kCapacity> m_frames{};
    std::size_t m_count = 0;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace tags
