#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tags {

// Reads values one after the other from a byte span. A read that would pass
// the end of the span reads nothing and reports failure, so sizes taken from a
// file can be used directly as read lengths.
class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Remaining() const { return m_bytes.size() - m_pos; }
    std::span<const std::uint8_t> Rest() const { return m_bytes.subspan(m_pos); }

    bool Skip(std::size_t count);
    std::optional<std::uint8_t> ReadU8();
    std::optional<std::uint32_t> ReadU24BE();
    std::optional<std::uint32_t> ReadU32BE();
    // Four bytes of which only the low seven bits count, most significant first.
    std::optional<std::uint32_t> ReadSynchsafe32();
    std::optional<std::span<const std::uint8_t>> ReadBytes(std::size_t count);

private:
    std::optional<std::uint32_t> ReadBigEndian(std::size_t count, unsigned bitsPerByte);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

} // namespace tags
