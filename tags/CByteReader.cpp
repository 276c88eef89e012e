/*
 * Walks a byte span with a position that moves only once the whole read is known to fit, so after
 * a failed read the caller can still try a shorter one.
 */
#include "tags/CByteReader.h"

namespace tags {

bool CByteReader::Skip(std::size_t count) {
    if (count > Remaining()) {
        return false;
    }
    m_pos += count;
    return true;
}

std::optional<std::uint8_t> CByteReader::ReadU8() {
    if (Remaining() < 1) {
        return std::nullopt;
    }
    return m_bytes[m_pos++];
}

std::optional<std::uint32_t> CByteReader::ReadU24BE() {
    return ReadBigEndian(3, 8);
}

std::optional<std::uint32_t> CByteReader::ReadU32BE() {
    return ReadBigEndian(4, 8);
}

std::optional<std::uint32_t> CByteReader::ReadSynchsafe32() {
    return ReadBigEndian(4, 7);
}

std::optional<std::span<const std::uint8_t>> CByteReader::ReadBytes(std::size_t count) {
    if (count > Remaining()) {
        return std::nullopt;
    }
    // The result points into the reader's input and lives no longer than those bytes.
    std::span<const std::uint8_t> bytes = m_bytes.subspan(m_pos, count);
    m_pos += count;
    return bytes;
}

std::optional<std::uint32_t> CByteReader::ReadBigEndian(std::size_t count, unsigned bitsPerByte) {
    if (count > Remaining()) {
        return std::nullopt;
    }
    // Bytes 00 00 02 01 give 2 * 256 + 1 = 513 with eight bits and 2 * 128 + 1 = 257 with seven.
    const std::uint32_t mask = (1u << bitsPerByte) - 1;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << bitsPerByte) | (m_bytes[m_pos + i] & mask);
    }
    m_pos += count;
    return value;
}

} // namespace tags
