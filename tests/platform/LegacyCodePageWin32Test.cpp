#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// The system's own legacy encoding follows its ANSI code page; the test
// command runs as a Simplified Chinese system.
TEST(LegacyCodePageWin32, SystemEncodingFollowsTheAnsiCodePage) {
    const platform::LegacyEncoding expected = GetACP() == 936   ? platform::LegacyEncoding::Gb18030
                                              : GetACP() == 950 ? platform::LegacyEncoding::Big5
                                              : GetACP() == 932
                                                  ? platform::LegacyEncoding::ShiftJis
                                                  : platform::LegacyEncoding::Windows1252;
    if (GetACP() == 936 || GetACP() == 950 || GetACP() == 932 || GetACP() == 1252) {
        EXPECT_EQ(platform::SystemLegacyEncoding(), expected);
    }
    EXPECT_EQ(platform::LegacyEncodingPreference().front(), platform::SystemLegacyEncoding());
}

// A code page is named by its number, with or without "CP", or by the name
// the converter of other systems uses.
TEST(LegacyCodePageWin32, TakesCodePageNumbersAndNames) {
    for (const char* name : {"936", "CP936", "cp936", "GBK", "GB18030", "windows-1252", "ACP"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(platform::IsCodePageKnown(name));
    }
    EXPECT_EQ(platform::DecodeCodePageText("\xD6\xD0\xCE\xC4", "936"), L"\u4E2D\u6587");
    EXPECT_EQ(platform::DecodeCodePageText("caf\xE9", "windows-1252"), L"caf\u00E9");
    for (const char* name : {"0x3A8", "CP", "936x", "99999", "-936"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::IsCodePageKnown(name));
    }
}

// Invalid sequences become U+FFFD here too, where the system's decoder left
// alone would give characters of its own choice; decoding goes on after them.
TEST(LegacyCodePageWin32, InvalidSequencesBecomeTheReplacementCharacter) {
    EXPECT_EQ(platform::DecodeCodePageText("a\xFF"
                                           "b",
                                           "936"),
              L"a\uFFFDb");
    EXPECT_EQ(platform::DecodeCodePageText("ab\x81", "936"), L"ab\uFFFD");
    EXPECT_EQ(platform::DecodeCodePageText("\xD6\xD0\xFF\xCE\xC4", "936"), L"\u4E2D\uFFFD\u6587");
    EXPECT_EQ(platform::DecodeSystemCodePage("\xA4\xA4", platform::LegacyEncoding::Big5),
              L"\u4E2D");
}

} // namespace
