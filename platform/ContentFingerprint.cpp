#include "platform/ContentFingerprint.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// FNV-1a over 64-bit words, then the last bytes: quick, and more than good
// enough to tell apart the files one run moved.
class CHash {
public:
    void Add(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                word |= static_cast<std::uint64_t>(data[i + k]) << (8 * k);
            }
            Mix(word);
        }
        for (; i < size; ++i) {
            Mix(data[i]);
        }
    }
    void Mix(std::uint64_t value) {
        m_value ^= value;
        m_value *= 0x100000001b3ULL;
        m_value ^= m_value >> 29;
    }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

} // namespace

void CContentFingerprint::Add(const std::uint8_t* data, std::size_t size) {
    if (m_size < kEndBytes) {
        const std::size_t take = std::min(size, kEndBytes - static_cast<std::size_t>(m_size));
        std::memcpy(m_head.data() + m_size, data, take);
    }
    // The tail keeps the last bytes seen, the oldest first.
    if (size >= kEndBytes) {
        std::memcpy(m_tail.data(), data + size - kEndBytes, kEndBytes);
    } else if (size > 0) {
        std::memmove(m_tail.data(), m_tail.data() + size, kEndBytes - size);
        std::memcpy(m_tail.data() + kEndBytes - size, data, size);
    }
    m_size += size;
}

std::uint64_t CContentFingerprint::Value() const {
    const std::size_t ends = static_cast<std::size_t>(std::min<std::uint64_t>(m_size, kEndBytes));
    CHash hash;
    hash.Mix(m_size);
    hash.Add(m_head.data(), ends);
    hash.Add(m_tail.data() + kEndBytes - ends, ends);
    return hash.Value();
}

} // namespace platform
