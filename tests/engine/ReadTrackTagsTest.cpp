#include "engine/TrackTags.h"
#include "platform/FileContent.h"
#include "platform/FileStamp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using namespace std::string_literals;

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
    EXPECT_FALSE(tags.content);
}

struct ContentCase {
    const char* name;
    std::string file;
    bool id3v2First;
};

class ReadTrackTagsContent : public ::testing::TestWithParam<ContentCase> {};

// The reading sees the file as a later look by path does: the same stamp, and
// the fingerprint that reading the file on its own gives, whichever tag was
// read, wherever the reader's window ended and whether the two ends overlap.
TEST_P(ReadTrackTagsContent, AgreesWithALaterLookAtTheFile) {
    const ContentCase& c = GetParam();
    TempDir dir;
    const fs::path path = dir.WriteFile("track.mp3", c.file);
    const TrackTags tags = ReadTrackTags(path, c.id3v2First);
    ASSERT_NE(tags.source, TagSource::None);
    ASSERT_TRUE(tags.content);
    EXPECT_EQ(tags.content->stamp, platform::StampOf(path));
    EXPECT_EQ(tags.content->fingerprint, ContentFingerprint(path));
}

std::string Audio(std::size_t size) {
    std::string audio(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        audio[i] = static_cast<char>(i * 7 + i / 509);
    }
    return audio;
}

// A tag that fills more than the reader's first window: a picture frame the
// reader passes over, then the title.
const std::string kPictureFirst = Tag(3, Frame23("APIC", "\0image/jpeg\0\x03\0"s + Audio(20000)) +
                                             Frame23("TIT2", std::string("\0Late", 5)));

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadTrackTagsContent,
    ::testing::Values(ContentCase{"Tiny", V2("Two"), true},
                      ContentCase{"EndsOverlap", V2("Two") + Audio(5000), true},
                      ContentCase{"EndsApart", V2("Two") + Audio(300000), true},
                      ContentCase{"PictureBeforeTheTitle", kPictureFirst + Audio(9000), true},
                      ContentCase{"Id3v1AfterNoId3v2", Audio(50000) + V1Block("One"), true},
                      ContentCase{"Id3v1First", kBoth + Audio(9000) + V1Block("One"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that keeps no journal asks for the tags alone: they are the same, and
// nothing of the content is kept.
TEST(ReadTrackTagsFileTest, TagsAloneAreTheSameTagsWithoutTheContent) {
    TempDir dir;
    const auto file = dir.WriteFile("track.mp3", V2("Two") + Audio(300000));
    const TrackTags withContent = ReadTrackTags(file, true);
    const TrackTags alone = ReadTrackTags(file, true, false);
    ASSERT_TRUE(withContent.content);
    EXPECT_FALSE(alone.content);
    EXPECT_EQ(alone.source, withContent.source);
    EXPECT_EQ(alone.fields.title, withContent.fields.title);
    EXPECT_EQ(alone.fields.artist, withContent.fields.artist);
}

TEST(ReadTrackTagsFileTest, AFileWithoutATagHasNoContentSeen) {
    TempDir dir;
    EXPECT_FALSE(ReadTrackTags(dir.WriteFile("plain.mp3", Audio(10000)), true).content);
    EXPECT_FALSE(ReadTrackTags(dir.Path(), true).content);
}

} // namespace
