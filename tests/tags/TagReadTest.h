#pragma once

#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace id3bytes {

// A table of one tag reader's cases. A case holds the file's bytes, the
// value Read must return and the five fields the reader must then give.
template <class Tag, class Case> class TagReadTest : public ::testing::TestWithParam<Case> {
protected:
    // Each case is read from a file and from memory; both must agree.
    void ExpectTheCaseFromFileAndMemory() {
        const Case& c = this->GetParam();
        Tag fromFile;
        EXPECT_EQ(fromFile.Read(m_dir.WriteFile("track.mp3", c.file)), c.result);
        ExpectFields(fromFile, c);
        Tag fromMemory;
        EXPECT_EQ(fromMemory.ReadBuffer(AsSpan(c.file)), c.result);
        ExpectFields(fromMemory, c);
    }

    TempDir m_dir;

private:
    static void ExpectFields(const Tag& tag, const Case& c) {
        EXPECT_EQ(tag.GetTitle(), c.title);
        EXPECT_EQ(tag.GetArtist(), c.artist);
        EXPECT_EQ(tag.GetAlbum(), c.album);
        EXPECT_EQ(tag.GetYear(), c.year);
        EXPECT_EQ(tag.GetComment(), c.comment);
    }
};

// Names the case in test listings instead of dumping its bytes.
template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

} // namespace id3bytes
