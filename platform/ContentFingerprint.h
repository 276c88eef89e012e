#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// A fingerprint of a file's bytes that is quick to take however long the
// file is: a hash of its size, its first 4 KiB and its last 4 KiB. It is
// taken from the bytes as they stream past, so a copy that reads the whole
// file anyway gets it for nothing; a file that was only renamed costs one
// small read at each end, within the pages its tag was read from or next to
// them. Together with the size and the time, which the journal keeps beside
// it, that tells the file a run moved from any other file that could stand
// in its place.
class CContentFingerprint {
public:
    static constexpr std::size_t kEndBytes = 4 * 1024;

    // The next bytes of the file, in order.
    void Add(const std::uint8_t* data, std::size_t size);
    // Passes over bytes in the middle that a reader did not read; at least
    // the last kEndBytes must still follow.
    void Skip(std::uint64_t size) { m_size += size; }
    // The fingerprint of all the bytes given.
    std::uint64_t Value() const;

private:
    // Only the bytes given are ever read back, so neither end is cleared.
    std::array<std::uint8_t, kEndBytes> m_head;
    std::array<std::uint8_t, kEndBytes> m_tail;
    std::uint64_t m_size = 0;
};

// The fingerprint of a file of the given size, its ends read through
// read(offset, length), which gives the bytes there as a span, shorter only
// where the file ends; nothing when a read comes back empty.
template <class Read>
std::optional<std::uint64_t> FingerprintOfEnds(std::uint64_t size, Read&& read) {
    CContentFingerprint fingerprint;
    const auto feed = [&](std::uint64_t offset, std::uint64_t length) {
        while (length > 0) {
            const std::span<const std::uint8_t> got = read(offset, length);
            if (got.empty()) {
                return false;
            }
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(got.size(), length));
            fingerprint.Add(got.data(), take);
            offset += take;
            length -= take;
        }
        return true;
    };
    constexpr std::uint64_t kEnd = CContentFingerprint::kEndBytes;
    // Ends that overlap are read as one stream.
    if (size <= 2 * kEnd) {
        if (!feed(0, size)) {
            return std::nullopt;
        }
    } else {
        if (!feed(0, kEnd)) {
            return std::nullopt;
        }
        fingerprint.Skip(size - 2 * kEnd);
        if (!feed(size - kEnd, kEnd)) {
            return std::nullopt;
        }
    }
    return fingerprint.Value();
}

} // namespace platform
