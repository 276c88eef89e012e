/*
 * Checks that the content fingerprint depends on a file's bytes and size but not on how they are
 * fed in. Bytes makes repeatable test data and InChunks feeds it through Add in pieces of a given
 * size. Only the two ends of a long input count, kEndBytes each, which is why a reader may call
 * Skip for the middle.
 */
#include "platform/ContentFingerprint.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

using platform::CContentFingerprint;

std::vector<std::uint8_t> Bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The first term alone would repeat every 256 bytes; the second shifts it slowly. Byte 0
        // is 0 and byte 256 is 1, so data taken from the wrong place is likely to show.
        bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
    }
    return bytes;
}

std::uint64_t InChunks(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
    CContentFingerprint fingerprint;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        // The last piece is cut to what remains. Empty input never gets here, so its value is that
        // of a fingerprint with nothing added.
        fingerprint.Add(bytes.data() + at, std::min(chunk, bytes.size() - at));
    }
    return fingerprint.Value();
}

// However a copy happens to read the file, the fingerprint is the same; and
// a reader that skips the middle of a long file gets it too.
TEST(ContentFingerprint, DoesNotDependOnHowTheBytesArrive) {
    constexpr std::size_t kEnd = CContentFingerprint::kEndBytes;
    for (const std::size_t size : std::initializer_list<std::size_t>{
             0, 7, 100, kEnd - 1, kEnd, kEnd + 1, 2 * kEnd, 2 * kEnd + 1, 100000, 1000003}) {
        SCOPED_TRACE(size);
        const auto bytes = Bytes(size);
        // A chunk longer than the data gives one single Add, the value the others are held to.
        const std::uint64_t whole = InChunks(bytes, bytes.size() + 1);
        EXPECT_EQ(InChunks(bytes, 1000), whole);
        EXPECT_EQ(InChunks(bytes, 1 << 20), whole);
        EXPECT_EQ(InChunks(bytes, 65536), whole);
        EXPECT_EQ(InChunks(bytes, 33), whole);
        if (size > 2 * kEnd) {
            CContentFingerprint skipping;
            skipping.Add(bytes.data(), kEnd);
            // The three parts add up to the size again: kEnd + (size - 2 * kEnd) + kEnd.
            skipping.Skip(size - 2 * kEnd);
            skipping.Add(bytes.data() + size - kEnd, kEnd);
            EXPECT_EQ(skipping.Value(), whole);
        }
    }
}

TEST(ContentFingerprint, ChangesWithTheSizeAndTheBytesAtEitherEnd) {
    constexpr std::size_t kEnd = CContentFingerprint::kEndBytes;
    const auto bytes = Bytes(500000);
    const std::uint64_t original = InChunks(bytes, 4096);
    // All of these lie within the first or last kEnd bytes; 500000 - kEnd is the first byte of the
    // tail. A change in the middle is not promised to show.
    for (const std::size_t at : std::initializer_list<std::size_t>{0, 1, 9, 31, 32, kEnd - 1,
                                                                   500000 - kEnd, 499990, 499999}) {
        auto changed = bytes;
        changed[at] ^= 1;
        EXPECT_NE(InChunks(changed, 4096), original) << at;
    }
    // Two words swapped in place change it too: the lanes are not just summed.
    auto swapped = bytes;
    // Exchanges bytes 0 to 7 with bytes 8 to 15.
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
    EXPECT_NE(InChunks(swapped, 4096), original);
    auto shorter = bytes;
    shorter.pop_back();
    EXPECT_NE(InChunks(shorter, 4096), original);
}

} // namespace
