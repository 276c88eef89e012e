/*
 * Checks how tag text turns into file names and folder paths, and how a list of paths turns into
 * planned entries. The first half feeds tables of cases to a fresh CTrackOrganizer that has just
 * its rules, and for folders a target, set, so no file is touched there. The second half works on
 * real files below a temporary folder: the fixture opens the path list, AddFile records paths,
 * BuildTrackList reads them back and Entries collects the result. The path list must be open
 * before AddFile is called, and the rules must be set before an entry is planned, since they shape
 * its name and folder.
 */
#include "engine/CLogSink.h"
#include "engine/CTagReadAhead.h"
#include "engine/CTrackOrganizer.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A name that only an exact round trip through the path list finds again
// (defined beside this file for each system).
fs::path UnusualName();

namespace {

// Fills TagFields by position, so the parameters must keep the order of its members: title,
// artist, album, comment, year. The values share one type, so a swapped pair would still compile
// and merely give wrong names.
TagFields Fields(std::wstring title, std::wstring artist, std::wstring album = L"",
                 std::wstring comment = L"", std::wstring year = L"") {
    return TagFields{std::move(title), std::move(artist), std::move(album), std::move(comment),
                     std::move(year)};
}

// One row of the rename table. The file in source is never created: its path supplies the
// extension, and its whole name when the rule yields nothing.
struct FileNameCase {
    const char* what;
    std::wstring rule;
    TagFields fields;
    std::wstring source;
    std::wstring expected;
    // The expectation holds where a leading dot hides a name (POSIX).
    bool onlyWhereDotHides = false;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << c.what;
}

class MakeFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(MakeFileNameTest, SubstitutesPlaceholders) {
    const FileNameCase& c = GetParam();
    // Such rows expect a leading dot to become an underscore, as in ".hack//Sign" giving
    // "_hack__Sign.mp3". Where a dot hides nothing that expectation does not hold, so the row is
    // skipped and not failed.
    if (c.onlyWhereDotHides && !platform::LeadingDotHidesName()) {
        GTEST_SKIP() << "a leading dot hides no name on this system";
    }
    CTrackOrganizer organizer;
    organizer.SetRenameRule(c.rule);
    EXPECT_EQ(organizer.MakeFileName(platform::WideToPath(c.source), c.fields), c.expected)
        << c.what;
}

// After the percent sign T, Al, Ar, C or Y picks the field: "%Tunes" counts as %Title and "%Yr" as
// %Year, while "%Ax", "%A" and "%title" stay as text. Separators and control characters from a
// value become one underscore each, but a slash typed in the rule stays. For "../../x" the first
// dot and both slashes are replaced, giving "_._.._x"; a value of ".." gives "__". The control
// character row passes the length 9 because its text holds a null, where a plain literal would
// end.
INSTANTIATE_TEST_SUITE_P(
    Rules, MakeFileNameTest,
    ::testing::Values(
        FileNameCase{"plain", L"%Artist - %Title", Fields(L"Song", L"Band"), L"/in/x.mp3",
                     L"Band - Song.mp3"},
        FileNameCase{"empty artist", L"%Artist - %Title", Fields(L"Song", L""), L"/in/x.mp3",
                     L" - Song.mp3"},
        FileNameCase{"extension case kept", L"%Title", Fields(L"Song", L""), L"/in/X.MP3",
                     L"Song.MP3"},
        FileNameCase{"empty first value", L"%Title%Artist", Fields(L"", L"Band"), L"/in/x.mp3",
                     L"Band.mp3"},
        FileNameCase{"value never searched", L"%Title", Fields(L"50%Year", L"", L"", L"", L"2001"),
                     L"/in/x.mp3", L"50%Year.mp3"},
        FileNameCase{"lower case is text", L"%title", Fields(L"Song", L""), L"/in/x.mp3",
                     L"%title.mp3"},
        FileNameCase{"deciding characters only", L"%Tunes", Fields(L"Song", L""), L"/in/x.mp3",
                     L"Song.mp3"},
        FileNameCase{"no placeholder after A", L"%Ax", Fields(L"Song", L"Band"), L"/in/x.mp3",
                     L"%Ax.mp3"},
        FileNameCase{"percent at the end", L"a%", Fields(L"Song", L""), L"/in/x.mp3", L"a%.mp3"},
        FileNameCase{"rule ends in %A", L"a%A", Fields(L"Song", L"Band"), L"/in/x.mp3", L"a%A.mp3"},
        FileNameCase{"short year placeholder", L"%Yr", Fields(L"", L"", L"", L"", L"2001"),
                     L"/in/x.mp3", L"2001.mp3"},
        FileNameCase{"album comment year", L"%Album-%Comment-%Year",
                     Fields(L"", L"", L"Live", L"Rip", L"1999"), L"/in/x.mp3",
                     L"Live-Rip-1999.mp3"},
        FileNameCase{"dot in a folder name", L"%Title", Fields(L"Song", L""), L"/my.music/x.mp3",
                     L"Song.mp3"},
        FileNameCase{"slash in a value", L"%Artist - %Title", Fields(L"Song", L"AC/DC"),
                     L"/in/x.mp3", L"AC_DC - Song.mp3"},
        FileNameCase{"backslash in a value", L"%Artist", Fields(L"", L"A\\B"), L"/in/x.mp3",
                     L"A_B.mp3"},
        FileNameCase{"parent folder as a value", L"%Title", Fields(L"..", L""), L"/in/x.mp3",
                     L"__.mp3"},
        FileNameCase{"climbing value", L"%Title", Fields(L"../../x", L""), L"/in/x.mp3",
                     L"_._.._x.mp3", true},
        FileNameCase{"dots after text stay", L"%Title", Fields(L"And...", L""), L"/in/x.mp3",
                     L"And....mp3"},
        FileNameCase{"leading dot of a value", L"%Title", Fields(L".hack//Sign", L""), L"/in/x.mp3",
                     L"_hack__Sign.mp3", true},
        FileNameCase{"leading dot of the whole name", L".%Title", Fields(L"Song", L""),
                     L"/in/x.mp3", L"_Song.mp3", true},
        FileNameCase{"dot inside the name stays", L"%Artist - %Title",
                     Fields(L".. Window", L"Band"), L"/in/x.mp3", L"Band - _. Window.mp3", true},
        FileNameCase{"control characters", L"%Artist - %Title",
                     Fields(L"Line\nFeed\tTab", std::wstring(L"Nul\0Del\x7F\x85", 9)), L"/in/x.mp3",
                     L"Nul_Del__ - Line_Feed_Tab.mp3"},
        FileNameCase{"empty result keeps the present name", L"%Title", Fields(L"", L"Band"),
                     L"/in/Old Name.MP3", L"Old Name.MP3"},
        FileNameCase{"the rule is used as typed", L"%Artist/%Title", Fields(L"Song", L"Band"),
                     L"/in/x.mp3", L"Band/Song.mp3"}));

// One row of the folder table. The rule lists levels separated by "|", and expected is the whole
// path including the target, written with "/".
struct FolderCase {
    const char* what;
    std::wstring rule;
    std::wstring target;
    TagFields fields;
    std::wstring expected;
    // Set where the expectation relies on a leading dot being replaced because it would hide the
    // folder.
    bool onlyWhereDotHides = false;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.what;
}

class MakeFolderPathTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(MakeFolderPathTest, BuildsLevelsBelowTheTarget) {
    const FolderCase& c = GetParam();
    if (c.onlyWhereDotHides && !platform::LeadingDotHidesName()) {
        GTEST_SKIP() << "a leading dot hides no name on this system";
    }
    CTrackOrganizer organizer;
    organizer.SetFolderRule(c.rule);
    organizer.SetTargetFolder(platform::WideToPath(c.target));
    // Windows joins with "\\"; the table is written with "/" for every system.
    std::wstring made = platform::PathToWide(organizer.MakeFolderPath(c.fields));
    // Where the separator already is "/" this changes nothing.
    std::replace(made.begin(), made.end(), static_cast<wchar_t>(fs::path::preferred_separator),
                 L'/');
    EXPECT_EQ(made, c.expected) << c.what;
}

// A level whose value is empty or whose name is unknown is left out, so "Artist|Album" with no
// artist gives "/music/Live" and with neither value gives the target itself. A value makes exactly
// one level and cannot leave the target: "/etc/x" becomes "_etc_x", ".." becomes "__" and "..."
// becomes "___". A target that ends in a separator, the root included, does not get a second one.
INSTANTIATE_TEST_SUITE_P(
    Rules, MakeFolderPathTest,
    ::testing::Values(
        FolderCase{"one level", L"Artist", L"/music", Fields(L"", L"Band"), L"/music/Band"},
        FolderCase{"two levels", L"Artist|Album", L"/music", Fields(L"", L"Band", L"Live"),
                   L"/music/Band/Live"},
        FolderCase{"empty second value", L"Artist|Album", L"/music", Fields(L"", L"Band"),
                   L"/music/Band"},
        FolderCase{"empty first value", L"Artist|Album", L"/music", Fields(L"", L"", L"Live"),
                   L"/music/Live"},
        FolderCase{"both empty", L"Artist|Album", L"/music", Fields(L"", L""), L"/music"},
        FolderCase{"deciding characters", L"Alto|Tempo", L"/music", Fields(L"Song", L"", L"Live"),
                   L"/music/Live/Song"},
        FolderCase{"year and comment", L"Year|Comment", L"/music",
                   Fields(L"", L"", L"", L"Rip", L"1999"), L"/music/1999/Rip"},
        FolderCase{"unknown name", L"Genre", L"/music", Fields(L"Song", L"Band"), L"/music"},
        FolderCase{"target ends in a separator", L"Artist", L"/music/", Fields(L"", L"Band"),
                   L"/music/Band"},
        FolderCase{"root target", L"Artist", L"/", Fields(L"", L"Band"), L"/Band"},
        FolderCase{"root target, no values", L"Artist", L"/", Fields(L"", L""), L"/"},
        FolderCase{"backslash stays one level", L"Artist", L"/music", Fields(L"", L"A\\B"),
                   L"/music/A_B"},
        FolderCase{"slash stays one level", L"Artist", L"/music", Fields(L"", L"AC/DC"),
                   L"/music/AC_DC"},
        FolderCase{"parent folder", L"Artist", L"/music", Fields(L"", L".."), L"/music/__"},
        FolderCase{"current folder", L"Artist|Album", L"/music", Fields(L"", L".", L"..."),
                   L"/music/_/___"},
        FolderCase{"climbing value", L"Artist", L"/music", Fields(L"", L"../x"), L"/music/_._x",
                   true},
        FolderCase{"leading dot", L"Artist|Album", L"/music", Fields(L"", L".hack", L".. Window"),
                   L"/music/_hack/_. Window", true},
        FolderCase{"line feed", L"Artist", L"/music", Fields(L"", L"Two\nLines"),
                   L"/music/Two_Lines"},
        FolderCase{"absolute value", L"Artist", L"/music", Fields(L"", L"/etc/x"),
                   L"/music/_etc_x"}));

TEST(GetTagFieldTest, ComparesOnlyTheDecidingCharacters) {
    // Each field holds a different text, so picking the wrong field cannot pass by chance.
    const TagFields f = Fields(L"t", L"ar", L"al", L"c", L"y");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"Tempo", f), L"t");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"Alto", f), L"al");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"Art", f), L"ar");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"Cx", f), L"c");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"Y", f), L"y");
    // A alone could mean artist or album, so without a second letter the result is empty. Case
    // matters too, which is why "title" below finds nothing.
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"A", f), L"");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"", f), L"");
    EXPECT_EQ(CTrackOrganizer::GetTagField(L"title", f), L"");
}

// OpenPathList takes a sink for log lines; these tests judge the entries, so the lines are
// dropped.
class NullSink : public CLogSink {
public:
    void PostLogLine(const std::wstring&) override {}
};

// The 128-byte ID3v1 tag at the end of a file, with a title only.
std::string Id3v1WithTitle(const std::string& title) {
    // The title starts right after the three marker bytes and has room for 30 characters; a longer
    // one would run into the artist field.
    std::string tag = "TAG" + title;
    // The zero bytes leave the remaining text fields empty.
    tag.resize(128, '\0');
    return tag;
}

// Planning from real files through the path list file, with the temporary
// folder pointed at a folder of the test's own.
class BuildTrackListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before OpenPathList, which creates its file below the temporary folder.
        m_tmpDirEnv.SetPath(m_dir.Path());
        // A failed assertion here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(m_organizer.OpenPathList(&m_sink));
        m_organizer.SetTargetFolder(m_dir / "out");
        m_organizer.SetFolderRule(L"Artist");
        m_organizer.SetRenameRule(L"%Artist - %Title");
        // True puts the ID3v2 tag before the ID3v1 tag.
        m_organizer.SetTagOrder(true);
    }

    // The pointers are borrowed: the list owns the entries, so they are valid only while it keeps
    // them. The list also holds the position of the walk itself, so two walks must not be
    // interleaved.
    std::vector<const TrackEntry*> Entries() {
        std::vector<const TrackEntry*> entries;
        CTrackList& list = m_organizer.GetTrackList();
        for (const TrackEntry* e = list.GetFirstTrack(); e != nullptr; e = list.GetNextTrack()) {
            entries.push_back(e);
        }
        return entries;
    }

    // Members are destroyed in reverse order, so the organizer goes first, while its sink, the
    // variable and the folder still exist. Keep m_organizer last.
    TempDir m_dir;
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    NullSink m_sink;
    CTrackOrganizer m_organizer;
};

TEST_F(BuildTrackListTest, PlansTaggedFilesInListOrderAndSkipsUntagged) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("Song", "Band", "Live"));
    const fs::path b = m_dir.WriteFile("in/b.mp3", MakeUntaggedMp3());
    ASSERT_TRUE(m_organizer.AddFile(a));
    ASSERT_TRUE(m_organizer.AddFile(b));
    // The same path a second time is not merged: three records, one of them untagged, give two
    // entries.
    ASSERT_TRUE(m_organizer.AddFile(a));
    m_organizer.BuildTrackList();
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const TrackEntry* e : entries) {
        EXPECT_EQ(e->sourcePath, a.native());
        EXPECT_EQ(e->newFileName, L"Band - Song.mp3");
        EXPECT_EQ(e->destinationFolder, (m_dir / "out" / "Band").native());
        // The extension is held without its dot.
        EXPECT_EQ(e->extension, L"mp3");
    }
}

TEST_F(BuildTrackListTest, TagOrderDecidesWhichTagIsUsedWhole) {
    // ID3v2 without a title, ID3v1 with one.
    const fs::path both =
        m_dir.WriteFile("in/both.mp3", MakeTaggedMp3("", "Band", "") + Id3v1WithTitle("Old"));
    const fs::path v2only = m_dir.WriteFile("in/v2.mp3", MakeTaggedMp3("New", "Band", ""));
    // The chosen tag is not filled up from the other one: ID3v2 has no title, so the name is "Band
    // - .mp3" although ID3v1 holds "Old".
    EXPECT_TRUE(m_organizer.MakeTrackEntry(both));
    m_organizer.SetTagOrder(false);
    EXPECT_TRUE(m_organizer.MakeTrackEntry(both));
    // With ID3v1 preferred, a file that lacks that tag still falls back to ID3v2.
    EXPECT_TRUE(m_organizer.MakeTrackEntry(v2only));
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->newFileName, L"Band - .mp3");
    EXPECT_EQ(entries[1]->newFileName, L" - Old.mp3");
    EXPECT_EQ(entries[2]->newFileName, L"Band - New.mp3");
}

TEST_F(BuildTrackListTest, LastLineWithoutLineFeedGivesNoEntry) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("Song", "Band", ""));
    ASSERT_TRUE(m_organizer.AddFile(a));
    {
        // The inner block closes this stream and so flushes it. Without that, the unfinished
        // record might not be in the file when BuildTrackList reads it, and the test would prove
        // nothing.
        std::ofstream raw(m_organizer.GetPathListPath(), std::ios::binary | std::ios::app);
        const std::string path = a.string();
        // Each character is followed by a zero byte, which is UTF-16 little-endian for ASCII text.
        // No line feed follows, so the record stays unfinished and only the one from AddFile
        // counts.
        for (char c : path) {
            raw.put(c);
            raw.put('\0');
        }
    }
    m_organizer.BuildTrackList();
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(BuildTrackListTest, EmptyPathListGivesEmptyTrackList) {
    m_organizer.BuildTrackList();
    EXPECT_TRUE(Entries().empty());
    // Finding nothing to read is not a failure of the path list.
    EXPECT_TRUE(m_organizer.IsPathListHealthy());
}

TEST_F(BuildTrackListTest, LongAndUnusualPathsAreReadWhole) {
    // Six folder names of 60 characters, "aaa..." to "fff...", make the path 374 characters long
    // below the temporary folder, while each single name stays short enough for common file
    // systems.
    fs::path deep = "in";
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(60, static_cast<char>('a' + i));
    }
    const fs::path longPath = m_dir.WriteFile(deep / "x.mp3", MakeTaggedMp3("Song", "Band", ""));
    const fs::path oddName = m_dir.WriteFile(UnusualName(), MakeTaggedMp3("Song", "Band", ""));
    // Guards the premise of the test: the path must exceed the 260 characters of the classic
    // Windows limit.
    ASSERT_GT(platform::PathToWide(longPath).size(), 260u);
    // Enough records to span several reads of the file.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(m_organizer.AddFile(longPath));
    }
    ASSERT_TRUE(m_organizer.AddFile(oddName));
    // One file listed 300 times: read one at a time, since where files are
    // opened without sharing two reads of it at once would refuse each other.
    ReadAheadSettings oneAtATime;
    oneAtATime.depth = 1;
    m_organizer.SetReadAhead(oneAtATime);
    m_organizer.BuildTrackList();
    const auto entries = Entries();
    // 300 records of the long path and one of the odd name, so indexes 0 to 299 are the long path
    // and 300 is the odd one.
    ASSERT_EQ(entries.size(), 301u);
    EXPECT_EQ(entries.front()->sourcePath, longPath.native());
    // Checking both sides of the last change of path shows that no record was split, lost or
    // shifted on the way.
    EXPECT_EQ(entries[299]->sourcePath, longPath.native());
    EXPECT_EQ(entries.back()->sourcePath, oddName.native());
}

} // namespace
