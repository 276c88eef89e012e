#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using nlohmann::json;
using namespace id3bytes;

struct CliRun {
    int exitCode = -1;
    std::vector<json> lines;
    std::vector<std::string> rawLines;
};

std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char ch : arg) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

CliRun RunTags(const std::vector<std::string>& args) {
    std::string command = Quote(TUNEBRISK_CLI) + " tags";
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    command += " 2>/dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, got);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        run.rawLines.push_back(text.substr(start, end - start));
        run.lines.push_back(json::parse(run.rawLines.back()));
    }
    EXPECT_EQ(start, text.size()) << "output does not end with a line break";
    return run;
}

std::string WithBothTags() {
    return Tag(3, Frame23("TIT2", std::string("\0V2 Title", 9)) +
                      Frame23("TPE1", std::string("\0V2 Artist", 10))) +
           std::string(200, '\x55') + V1Block("V1 Title", "V1 Artist", "V1 Album", "1999");
}

class TagsCommandTest : public ::testing::Test {
protected:
    TempDir m_dir;
};

TEST_F(TagsCommandTest, PrintsOneObjectPerFileWithTheFirstTagFound) {
    const auto both = m_dir.WriteFile("both.mp3", WithBothTags());
    const auto v1Only =
        m_dir.WriteFile("v1.mp3", std::string(300, '\x55') + V1Block("Only V1", "", "", "2005"));
    const auto none = m_dir.WriteFile("none.mp3", std::string(300, '\x55'));

    const CliRun run = RunTags({both.string(), v1Only.string(), none.string()});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 3u);

    const json expectedBoth = {
        {"path", both.string()}, {"tag", "ID3v2"}, {"Title", "V2 Title"}, {"Artist", "V2 Artist"},
        {"Album", ""},           {"Comment", ""},  {"Year", ""}};
    EXPECT_EQ(run.lines[0], expectedBoth);
    EXPECT_EQ(run.lines[1]["tag"], "ID3v1");
    EXPECT_EQ(run.lines[1]["Title"], "Only V1");
    EXPECT_EQ(run.lines[1]["Year"], "2005");
    const json expectedNone = {
        {"path", none.string()}, {"tag", nullptr}, {"Title", ""}, {"Artist", ""},
        {"Album", ""},           {"Comment", ""},  {"Year", ""}};
    EXPECT_EQ(run.lines[2], expectedNone);
}

TEST_F(TagsCommandTest, Id3v1FirstPrefersTheId3v1Tag) {
    const auto both = m_dir.WriteFile("both.mp3", WithBothTags());
    const CliRun run = RunTags({"--id3v1-first", both.string()});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["tag"], "ID3v1");
    EXPECT_EQ(run.lines[0]["Artist"], "V1 Artist");
    EXPECT_EQ(run.lines[0]["Album"], "V1 Album");
}

TEST_F(TagsCommandTest, KeysComeInTheDocumentedOrder) {
    const auto both = m_dir.WriteFile("both.mp3", WithBothTags());
    const CliRun run = RunTags({both.string()});
    ASSERT_EQ(run.lines.size(), 1u);
    // The parsed object sorts its keys, so the order is checked on the text.
    const std::string& raw = run.rawLines[0];
    std::size_t previous = 0;
    for (const char* key : {"\"path\"", "\"tag\"", "\"Title\"", "\"Artist\"", "\"Album\"",
                            "\"Comment\"", "\"Year\""}) {
        const std::size_t at = raw.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GE(at, previous) << key << " in " << raw;
        previous = at;
    }
}

TEST_F(TagsCommandTest, PrintsTextAsUtf8) {
    const std::string title = "\xE6\xB5\x8B\xE8\xAF\x95 \xC3\xA9"; // "测试 é" in UTF-8
    const auto file = m_dir.WriteFile("utf8.mp3", Tag(4, Frame24("TIT2", "\x03" + title)));
    const CliRun run = RunTags({file.string()});
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["Title"], title);
}

// A missing file, a folder and a pipe cannot be read; the pipe once made the
// command wait forever for a writer.
TEST_F(TagsCommandTest, UnreadableFileGivesAnErrorAndTheRestGoOn) {
    const auto good = m_dir.WriteFile("good.mp3", WithBothTags());
    const auto missing = m_dir / "missing.mp3";
    const auto folder = m_dir.MakeFolder("folder.mp3");
    const auto pipe = m_dir / "pipe.mp3";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const CliRun run = RunTags({missing.string(), folder.string(), pipe.string(), good.string()});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(run.lines[i]["tag"].is_null()) << i;
        EXPECT_TRUE(run.lines[i]["error"].is_string()) << i;
    }
    EXPECT_EQ(run.lines[0]["path"], missing.string());
    EXPECT_EQ(run.lines[2]["path"], pipe.string());
    EXPECT_EQ(run.lines[3]["tag"], "ID3v2");
    EXPECT_FALSE(run.lines[3].contains("error"));
}

TEST_F(TagsCommandTest, BadArgumentsGiveANonZeroExitCode) {
    EXPECT_NE(RunTags({}).exitCode, 0);
    EXPECT_NE(RunTags({"--no-such-option", "x.mp3"}).exitCode, 0);
}

TEST_F(TagsCommandTest, DoubleDashLetsAFileNameStartWithADash) {
    const auto file = m_dir.WriteFile("-dash.mp3", WithBothTags());
    const CliRun run = RunTags({"--", file.filename().string()});
    // The name is relative to the working folder, where it does not exist;
    // what matters is that it is taken as a file, not as an option.
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["path"], "-dash.mp3");
}

} // namespace
