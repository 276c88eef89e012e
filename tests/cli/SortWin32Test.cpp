#include "platform/TextCodec.h"
#include "tests/cli/CliChild.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// A path as the console front end prints it when its output is redirected.
std::string Utf8(const fs::path& path) {
    return platform::WideToUtf8(path.native());
}

// Tags written the way most Chinese taggers of old wrote them: GBK bytes in
// frames marked as ISO-8859-1, read in the system's ANSI code page.
const std::string kSinger = "\xB8\xE8\xCA\xD6";      // 歌手
const std::string kFirstTitle = "\xB2\xE2\xCA\xD4";  // 测试
const std::string kSecondTitle = "\xB5\xDA\xB6\xFE"; // 第二

// A Chinese-tagged tree on the second drive is sorted into a Chinese-named
// target on the first: the folder and every argument reach the program
// whole, the log lines are exact, and the files are moved across volumes.
TEST(SortWin32, SortsAChineseTaggedTreeAcrossTwoDrives) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    // The tags are GBK; a system whose ANSI code page is another reads them
    // as GBK only when told to.
    ScopedEnv codePage{"TUNEBRISK_CODEPAGE"};
    if (GetACP() != 936) {
        codePage.Set("936");
    }
    TempDir tmp;
    ScopedEnv tempFolder{kTempFolderVariable};
    tempFolder.SetPath(tmp.Path());
    const ScopedStateFolder state;
    TempDir sources(*volume);
    TempDir targets;
    const fs::path in = sources / L"\u6765\u6e90";     // 来源
    const fs::path target = targets / L"\u76ee\u6807"; // 目标
    const fs::path first =
        sources.WriteFile(in / L"\u4e00.mp3", MakeTaggedMp3(kFirstTitle, kSinger, ""));
    const fs::path second =
        sources.WriteFile(in / L"\u4e8c.mp3", MakeTaggedMp3(kSecondTitle, kSinger, ""));
    const fs::path untagged = sources.WriteFile(in / L"\u65e0\u6807\u7b7e.mp3", MakeUntaggedMp3());

    std::string out;
    int exitCode = -1;
    {
        CliChild child({"sort", "--target", Utf8(target), Utf8(in)}, tmp / "stderr.txt");
        ASSERT_TRUE(child.Started());
        child.ReadAll(out);
        exitCode = child.Wait();
    }

    EXPECT_EQ(exitCode, 0) << ReadAll(tmp / "stderr.txt");
    const fs::path singer = target / L"\u6b4c\u624b";
    const std::string expected = "Tunebrisk 0.2 音乐整理软件\n"
                                 "开始整理指定文件\n"
                                 "正在读取所有文件\n"
                                 "读取所有文件完毕\n"
                                 "音乐文件数:3\n"
                                 "正在制作音乐信息链表。。。\n"
                                 "制作完毕\n"
                                 "开始整理。。。\n"
                                 "移动文件 \"" +
                                 Utf8(first) + "\" 到 \"" + Utf8(singer) +
                                 "\" 成功\n"
                                 "移动文件 \"" +
                                 Utf8(second) + "\" 到 \"" + Utf8(singer) +
                                 "\" 成功\n"
                                 "整理完毕\n"
                                 "谢谢您使用Tunebrisk 0.2 ^_^\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(ReadAll(singer / L"\u6b4c\u624b - \u6d4b\u8bd5.mp3"),
              MakeTaggedMp3(kFirstTitle, kSinger, ""));
    EXPECT_EQ(ReadAll(singer / L"\u6b4c\u624b - \u7b2c\u4e8c.mp3"),
              MakeTaggedMp3(kSecondTitle, kSinger, ""));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(untagged)) << "a file without a tag stays where it is";
}

} // namespace
