/*
 * Checks which names are accepted as Windows file names, how their length is counted, and how
 * names are compared without regard to case. A table pairs names with the expected verdict. The
 * length and case tests stand apart because they build names at the limit or compare two folded
 * results.
 */
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct NameCase {
    const wchar_t* name;
    bool accepted;
};

[[maybe_unused]] void PrintTo(const NameCase& c, std::ostream* os) {
    // Characters outside printable ASCII are shown as question marks, since the stream takes
    // narrow characters.
    for (const wchar_t* p = c.name; *p != 0; ++p) {
        *os << (*p >= 0x20 && *p < 0x7F ? static_cast<char>(*p) : '?');
    }
    *os << (c.accepted ? " accepted" : " refused");
}

class WindowsNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsNameRule, TakesExactlyWhatWindowsTakes) {
    EXPECT_EQ(platform::IsWindowsName(GetParam().name), GetParam().accepted);
}

// Device names are refused in any case and with an extension, even with a space before the dot as
// in "nul .mp3", and the superscript one counts as a digit in COM¹. A longer word that merely
// starts like a device, such as COM10 or CONSOLE, is accepted. A final dot or space is refused, a
// leading dot is not.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameRule,
    ::testing::Values(NameCase{L"Band - Song.mp3", true}, NameCase{L"What: Why?.mp3", false},
                      NameCase{L"Say \"Hi\" <now> | *star*.mp3", false},
                      NameCase{L"a/b.mp3", false}, NameCase{L"a\\b.mp3", false},
                      NameCase{L"tab\there.mp3", false}, NameCase{L"Greatest Hits Vol. 2.", false},
                      NameCase{L"trailing space ", false}, NameCase{L".hidden", true},
                      NameCase{L"CON", false}, NameCase{L"aux", false}, NameCase{L"NUL.mp3", false},
                      NameCase{L"nul .mp3", false}, NameCase{L"COM1", false},
                      NameCase{L"lpt9.txt", false}, NameCase{L"COM\u00B9", false},
                      NameCase{L"COM10", true}, NameCase{L"CONSOLE.mp3", true},
                      NameCase{L"Con Brio.mp3", true}, NameCase{L"", false}, NameCase{L".", false},
                      NameCase{L"..", false}, NameCase{L"周杰伦 - 晴天.mp3", true}));

TEST(WindowsNameRule, LengthIsCountedInUtf16Units) {
    const std::wstring ascii(255, L'a');
    EXPECT_TRUE(platform::IsWindowsName(ascii));
    EXPECT_FALSE(platform::IsWindowsName(ascii + L"a"));
    // 255 Chinese characters take 765 bytes in UTF-8 but 255 units in UTF-16.
    EXPECT_TRUE(platform::IsWindowsName(std::wstring(255, L'歌')));
    // A character beyond the basic plane takes two units.
    const std::wstring clef = platform::Utf16Length(L"\U0001D11E") == 2 ? L"\U0001D11E" : L"";
    // The sums below rely on this character counting as two units.
    ASSERT_FALSE(clef.empty());
    // 253 + 2 = 255 units just fit, while 254 + 2 = 256 do not, although both names have at most
    // 255 characters.
    EXPECT_TRUE(platform::IsWindowsName(std::wstring(253, L'a') + clef));
    EXPECT_FALSE(platform::IsWindowsName(std::wstring(254, L'a') + clef));
}

// Folded names are compared with each other, so the tests do not fix whether folding goes to upper
// or lower case.
TEST(WindowsNameRule, CaseFoldingMatchesLettersOfCommonScripts) {
    EXPECT_EQ(platform::FoldNameCase(L"Love.mp3"), platform::FoldNameCase(L"LOVE.MP3"));
    EXPECT_EQ(platform::FoldNameCase(L"Ärger"), platform::FoldNameCase(L"ärger"));
    EXPECT_EQ(platform::FoldNameCase(L"Łódź"), platform::FoldNameCase(L"łÓdŹ"));
    EXPECT_EQ(platform::FoldNameCase(L"Москва"), platform::FoldNameCase(L"москва"));
    EXPECT_EQ(platform::FoldNameCase(L"Ωμέγα"), platform::FoldNameCase(L"ωΜΈΓΑ"));
    EXPECT_NE(platform::FoldNameCase(L"Love.mp3"), platform::FoldNameCase(L"Lave.mp3"));
    // Characters without case must come through unchanged.
    EXPECT_EQ(platform::FoldNameCase(L"晴天"), L"晴天");
}

} // namespace
