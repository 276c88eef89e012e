/*
 * Checks the order, cursor and ownership rules of a track list by appending small entries and
 * reading them back. The list keeps one cursor of its own: GetFirstTrack sets it to the start and
 * GetNextTrack moves it on, with null marking the end. Most cases therefore turn on the order of
 * calls, such as appending before, during or after a walk. Entries are handed over as unique_ptr
 * and read back through plain pointers, which the tests never delete.
 */
#include "engine/CTrackList.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TrackEntry> MakeEntry(const std::wstring& name) {
    auto entry = std::make_unique<TrackEntry>();
    entry->newFileName = name;
    // Joined and converted by std::filesystem, just as the expected values are, so the comparisons
    // hold whatever separator and native string type the platform uses.
    entry->sourcePath = (std::filesystem::path("/src") / name).native();
    return entry;
}

// The names a full walk gives, GetFirstTrack then GetNextTrack until none.
std::vector<std::wstring> Walk(CTrackList& list) {
    std::vector<std::wstring> names;
    for (const TrackEntry* entry = list.GetFirstTrack(); entry != nullptr;
         entry = list.GetNextTrack()) {
        names.push_back(entry->newFileName);
    }
    return names;
}

class CTrackListTest : public ::testing::Test {
protected:
    void AddThree() {
        list.AddTrack(MakeEntry(L"a"));
        list.AddTrack(MakeEntry(L"b"));
        list.AddTrack(MakeEntry(L"c"));
    }
    CTrackList list;
};

TEST_F(CTrackListTest, EmptyListGivesNone) {
    EXPECT_EQ(list.GetFirstTrack(), nullptr);
    // Asking for the next entry must stay harmless even after GetFirstTrack has found nothing.
    EXPECT_EQ(list.GetNextTrack(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

// A filled list still gives null until GetFirstTrack has started a walk; GetNextTrack does not
// start one by itself.
TEST_F(CTrackListTest, NextBeforeFirstGivesNone) {
    AddThree();
    EXPECT_EQ(list.GetNextTrack(), nullptr);
}

TEST_F(CTrackListTest, WalkGivesEntriesInAppendOrderThenNone) {
    AddThree();
    const TrackEntry* first = list.GetFirstTrack();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->newFileName, L"a");
    EXPECT_EQ(first->sourcePath, (std::filesystem::path("/src") / "a").native());
    EXPECT_EQ(list.GetNextTrack()->newFileName, L"b");
    EXPECT_EQ(list.GetNextTrack()->newFileName, L"c");
    EXPECT_EQ(list.GetNextTrack(), nullptr);
    // The second call past the end shows that the cursor stays there and does not wrap round to
    // "a".
    EXPECT_EQ(list.GetNextTrack(), nullptr);
}

TEST_F(CTrackListTest, TwoWalksGiveTheSameEntries) {
    AddThree();
    const std::vector<std::wstring> expected{L"a", L"b", L"c"};
    EXPECT_EQ(Walk(list), expected);
    EXPECT_EQ(Walk(list), expected);
    EXPECT_EQ(list.GetCount(), 3u);
}

TEST_F(CTrackListTest, FirstRestartsAWalkHalfWayThrough) {
    AddThree();
    list.GetFirstTrack();
    list.GetNextTrack();
    EXPECT_EQ(list.GetFirstTrack()->newFileName, L"a");
}

// Once a walk has given null it is over: "d" does not revive it, and only a new GetFirstTrack
// leads to it.
TEST_F(CTrackListTest, EntryAppendedAfterAFinishedWalkWaitsForTheNextWalk) {
    AddThree();
    Walk(list);
    list.AddTrack(MakeEntry(L"d"));
    EXPECT_EQ(list.GetNextTrack(), nullptr);
    EXPECT_EQ(Walk(list), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
}

TEST_F(CTrackListTest, EntryAppendedDuringAWalkIsReached) {
    list.AddTrack(MakeEntry(L"a"));
    list.AddTrack(MakeEntry(L"b"));
    // The cursor now stands on "a" with "b" still ahead, so "c" joins the end before the walk gets
    // there.
    list.GetFirstTrack();
    list.AddTrack(MakeEntry(L"c"));
    EXPECT_EQ(list.GetNextTrack()->newFileName, L"b");
    EXPECT_EQ(list.GetNextTrack()->newFileName, L"c");
    EXPECT_EQ(list.GetNextTrack(), nullptr);
}

// A stored null would look like the end of the walk, and Walk would stop after "a" without
// reaching "b".
TEST_F(CTrackListTest, NullEntryIsNotStored) {
    list.AddTrack(MakeEntry(L"a"));
    list.AddTrack(nullptr);
    list.AddTrack(MakeEntry(L"b"));
    EXPECT_EQ(Walk(list), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(CTrackListTest, RemoveAllTracksEmptiesTheListAndResetsTheCursor) {
    AddThree();
    list.GetFirstTrack();
    list.RemoveAllTracks();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetFirstTrack(), nullptr);
    list.AddTrack(MakeEntry(L"x"));
    // Null here shows the cursor was reset: "x" waits for GetFirstTrack, as in a list never
    // walked.
    EXPECT_EQ(list.GetNextTrack(), nullptr);
    EXPECT_EQ(Walk(list), std::vector<std::wstring>{L"x"});
}

// A path collected twice is planned twice: the list keeps both entries, each
// whole and in its own place in the order, and never merges equal ones.
TEST_F(CTrackListTest, EqualEntriesStayDistinct) {
    // Each call builds a separate object with the same field values, so only the contents are
    // equal.
    auto make = [] {
        auto entry = MakeEntry(L"same.mp3");
        entry->destinationFolder = (std::filesystem::path("/target") / "Band").native();
        entry->extension = L"mp3";
        return entry;
    };
    list.AddTrack(MakeEntry(L"before"));
    list.AddTrack(make());
    list.AddTrack(make());
    list.AddTrack(MakeEntry(L"after"));

    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(Walk(list),
              (std::vector<std::wstring>{L"before", L"same.mp3", L"same.mp3", L"after"}));
    // Steps onto "before" and drops it, so that the next two calls give the two equal entries.
    list.GetFirstTrack();
    const TrackEntry* first = list.GetNextTrack();
    const TrackEntry* second = list.GetNextTrack();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (const TrackEntry* entry : {first, second}) {
        EXPECT_EQ(entry->newFileName, L"same.mp3");
        EXPECT_EQ(entry->sourcePath, (std::filesystem::path("/src") / "same.mp3").native());
        EXPECT_EQ(entry->destinationFolder, (std::filesystem::path("/target") / "Band").native());
        EXPECT_EQ(entry->extension, L"mp3");
    }
}

} // namespace
