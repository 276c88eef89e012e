#include "engine/TrackTags.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace id3bytes;

// Detection is what users get when they set nothing.
const bool kDetecting = [] {
    static const ScopedEnv codePage{"TUNEBRISK_CODEPAGE"};
    codePage.Unset();
    return true;
}();

const std::string kAudio(300, '\x55');

std::string V2(const std::string& legacyTitle) {
    return Tag(3, Frame23("TIT2", std::string(1, '\0') + legacyTitle)) + kAudio;
}

struct ReadCase {
    const char* name;
    std::string file;
    bool id3v2First;
    TagSource source;
    std::wstring title;
    std::string legacyEncoding;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTrackTagsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTrackTagsTest, ReadsTheFirstTagOfTheOrderWithItsEncoding) {
    ASSERT_TRUE(kDetecting);
    const ReadCase& c = GetParam();
    TempDir dir;
    const TrackTags tags = ReadTrackTags(dir.WriteFile("track.mp3", c.file), c.id3v2First);
    EXPECT_EQ(tags.source, c.source);
    EXPECT_EQ(tags.fields.title, c.title);
    EXPECT_EQ(tags.legacyEncoding, c.legacyEncoding);
    EXPECT_FALSE(tags.unreadable);
}

const std::string kBoth = V2("Two") + V1Block("One", "Band");

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTrackTagsTest,
    ::testing::Values(
        ReadCase{"Id3v2First", kBoth, true, TagSource::Id3v2, L"Two", "ASCII"},
        ReadCase{"Id3v1First", kBoth, false, TagSource::Id3v1, L"One", "ASCII"},
        ReadCase{"OnlyId3v1", kAudio + V1Block("One"), true, TagSource::Id3v1, L"One", "ASCII"},
        ReadCase{"OnlyId3v2", V2("Two"), false, TagSource::Id3v2, L"Two", "ASCII"},
        // 晴天 in GBK, and in Big5.
        ReadCase{"GbkTitle", V2("\xC7\xE7\xCC\xEC"), true, TagSource::Id3v2, L"\u6674\u5929",
                 "GB18030"},
        ReadCase{"Big5Title", kAudio + V1Block("\xB4\xB8\xA4\xD1"), true, TagSource::Id3v1,
                 L"\u6674\u5929", "Big5"},
        ReadCase{"NoLegacyText", Tag(3, Frame23("TIT2", std::string("\x03Utf8", 5))) + kAudio, true,
                 TagSource::Id3v2, L"Utf8", ""},
        ReadCase{"NoTag", kAudio, true, TagSource::None, L"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTrackTagsFileTest, AMissingFileIsUnreadableAndHasNoTag) {
    TempDir dir;
    const TrackTags tags = ReadTrackTags(dir / "missing.mp3", true);
    EXPECT_TRUE(tags.unreadable);
    EXPECT_EQ(tags.source, TagSource::None);
}

} // namespace
