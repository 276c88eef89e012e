#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// Windows' readers decode with the ANSI code page of the system.
TEST(LegacyCodePageWin32, DefaultIsTheAnsiCodePage) {
    EXPECT_EQ(platform::SystemLegacyCodePage(), "CP" + std::to_string(GetACP()));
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

// Bytes that are invalid in the code page decode the way the system's
// decoder treats them, and never end decoding early.
TEST(LegacyCodePageWin32, InvalidBytesGiveTheSystemsOwnResult) {
    const std::string bytes = "a\xFF\x81z";
    const int needed =
        MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring expected(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), expected.data(),
                        needed);
    EXPECT_EQ(platform::DecodeCodePageText(bytes, "CP936"), expected);
    EXPECT_EQ(expected.front(), L'a');
}

} // namespace
