#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// A fingerprint of a file's bytes that is quick to take however long the
// file is: a hash of its size, its first 64 KiB and its last 64 KiB. It is
// taken from the bytes as they stream past, so a copy that reads the whole
// file anyway gets it for nothing.
class CContentFingerprint {
public:
    static constexpr std::size_t kEndBytes = 64 * 1024;

    // The next bytes of the file, in order.
    void Add(const std::uint8_t* data, std::size_t size);
    // Passes over bytes in the middle that a reader did not read; at least
    // the last 64 KiB must still follow.
    void Skip(std::uint64_t size) { m_size += size; }
    // The fingerprint of all the bytes given.
    std::uint64_t Value() const;

private:
    std::array<std::uint8_t, kEndBytes> m_head{};
    std::array<std::uint8_t, kEndBytes> m_tail{};
    std::uint64_t m_size = 0;
};

} // namespace platform
