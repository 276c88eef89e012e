#include "platform/ContentFingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint64_t kPrime = 0x9e3779b97f4a7c15ULL;

std::uint64_t Mix(std::uint64_t value) {
    value *= kPrime;
    return value ^ (value >> 29);
}

// Four independent lanes over 64-bit words, so that the multiplications of
// neighbouring words overlap instead of waiting for each other; then the
// lanes and the last bytes are folded together. Quick, and far more than
// enough to tell apart files of the same size and time.
class CLaneHash {
public:
    explicit CLaneHash(std::uint64_t seed) {
        for (std::size_t k = 0; k < m_lanes.size(); ++k) {
            m_lanes[k] = Mix(seed + k + 1);
        }
    }
    void Add(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 32 <= size; i += 32) {
            for (std::size_t k = 0; k < m_lanes.size(); ++k) {
                m_lanes[k] = Mix(m_lanes[k] ^ Word(data + i + 8 * k));
            }
        }
        for (; i + 8 <= size; i += 8) {
            m_lanes[0] = Mix(m_lanes[0] ^ Word(data + i));
        }
        for (; i < size; ++i) {
            m_lanes[1] = Mix(m_lanes[1] ^ data[i]);
        }
        m_lanes[2] = Mix(m_lanes[2] ^ size);
    }
    std::uint64_t Value() const {
        std::uint64_t value = 0;
        for (const std::uint64_t lane : m_lanes) {
            value = Mix(value ^ lane);
        }
        return value;
    }

private:
    // Little-endian words on every machine, so that a journal's
    // fingerprints hold wherever the undo runs.
    static std::uint64_t Word(const std::uint8_t* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t swapped = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                swapped |= static_cast<std::uint64_t>(at[k]) << (8 * k);
            }
            word = swapped;
        }
        return word;
    }

    std::array<std::uint64_t, 4> m_lanes{};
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
    CLaneHash hash(m_size);
    hash.Add(m_head.data(), ends);
    hash.Add(m_tail.data() + kEndBytes - ends, ends);
    return hash.Value();
}

} // namespace platform
