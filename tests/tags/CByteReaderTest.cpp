/*
 * Checks that CByteReader decodes big-endian and synchsafe numbers and leaves its position alone
 * when a read does not fit.
 */
#include "tags/CByteReader.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(CByteReaderTest, ReadsBigEndianAndSynchsafeValues) {
    const std::array<std::uint8_t, 11> bytes = {0x00, 0x00, 0x02, 0x01, 0x00, 0x00,
                                                0x01, 0x00, 0x01, 0x02, 0x03};
    tags::CByteReader reader(bytes);
    // Synchsafe bytes carry seven bits each: 2 * 128 + 1 = 257.
    EXPECT_EQ(reader.ReadSynchsafe32(), 257u);
    EXPECT_EQ(reader.ReadU32BE(), 256u);
    EXPECT_EQ(reader.ReadU24BE(), 0x010203u);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(CByteReaderTest, SynchsafeIgnoresTheHighBitOfEachByte) {
    const std::array<std::uint8_t, 4> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    tags::CByteReader reader(bytes);
    // Four times seven set bits make 28.
    EXPECT_EQ(reader.ReadSynchsafe32(), 0x0FFFFFFFu);
}

TEST(CByteReaderTest, AReadPastTheEndFailsAndConsumesNothing) {
    const std::array<std::uint8_t, 3> bytes = {1, 2, 3};
    tags::CByteReader reader(bytes);
    EXPECT_FALSE(reader.ReadU32BE());
    EXPECT_FALSE(reader.ReadBytes(4));
    EXPECT_FALSE(reader.Skip(4));
    // The failed calls must leave all three bytes for the reads below.
    EXPECT_EQ(reader.Remaining(), 3u);
    EXPECT_TRUE(reader.Skip(2));
    EXPECT_EQ(reader.ReadU8(), 3);
    EXPECT_FALSE(reader.ReadU8());
    // Zero bytes can be read even at the end.
    EXPECT_TRUE(reader.ReadBytes(0));
}

} // namespace
