/*
 * Runs the console program's tags command through the shell and checks the JSON it prints, one
 * object per line and file. The tests build small MP3 files byte by byte from tag frames and
 * filler, pass their paths to RunTags and compare the parsed objects, or the raw text where the
 * order of keys matters. Covered are the choice between ID3v1 and ID3v2, the handling of
 * unreadable files and arguments, and the decoding of text in several encodings. The code page
 * variable is set or removed for each run, so a value in the tester's own environment has no
 * influence.
 */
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

// Result of one run. lines[i] is the parsed form of rawLines[i], and exitCode stays -1 when the
// command could not be started or did not end by a normal exit.
struct CliRun {
    int exitCode = -1;
    std::vector<json> lines;
    std::vector<std::string> rawLines;
};

// Makes one shell word of any argument. Nothing is special to the shell inside single quotes
// except the quote itself, which is written by closing the quotes, adding an escaped quote and
// opening them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char ch : arg) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

// Runs the console front end with TUNEBRISK_CODEPAGE set to `codePage`, or
// unset when it is empty, as a user who never heard of it has it.
CliRun RunTags(const std::vector<std::string>& args, const std::string& codePage = "") {
    // With codePage "auto" the command starts with env TUNEBRISK_CODEPAGE='auto', and with an
    // empty one the variable is removed, which is not the same as setting it to an empty text.
    std::string command = (codePage.empty() ? "env -u TUNEBRISK_CODEPAGE "
                                            : "env TUNEBRISK_CODEPAGE=" + Quote(codePage) + " ") +
                          Quote(TUNEBRISK_CLI) + " tags";
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    // Messages on standard error are dropped, so that only the JSON lines are captured.
    command += " 2>/dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // ADD_FAILURE is used because the fatal ASSERT macros need a function that returns void.
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    std::string text;
    char buffer[4096];
    // Reads to the end of the output before pclose, which waits for the command. Closing earlier
    // could stop a command that is still writing.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, got);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    // start is left one past the last line break. For "{}\n" the break is at 2, so start ends at
    // 3, the size of the text, while an unfinished last line would leave start short of it and
    // fail the check below. Empty output passes with 0 and no lines.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        run.rawLines.push_back(text.substr(start, end - start));
        run.lines.push_back(json::parse(run.rawLines.back()));
    }
    EXPECT_EQ(start, text.size()) << "output does not end with a line break";
    return run;
}

// A file with an ID3v2.3 tag in front and an ID3v1 tag in the last bytes, whose values differ so
// that a test can tell which one was read. The explicit lengths keep the leading zero byte, which
// marks the text as ISO-8859-1: "V2 Title" has 8 characters, plus that byte makes 9.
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

    // Album and Year are empty although the ID3v1 tag of the same file has both, so fields missing
    // in the chosen tag are not filled in from the other one. Comparing whole objects also rejects
    // additional keys.
    const json expectedBoth = {{"path", both.string()},
                               {"tag", "ID3v2"},
                               {"Title", "V2 Title"},
                               {"Artist", "V2 Artist"},
                               {"Album", ""},
                               {"Comment", ""},
                               {"Year", ""},
                               {"legacyEncoding", "ASCII"}};
    EXPECT_EQ(run.lines[0], expectedBoth);
    EXPECT_EQ(run.lines[1]["tag"], "ID3v1");
    EXPECT_EQ(run.lines[1]["Title"], "Only V1");
    EXPECT_EQ(run.lines[1]["Year"], "2005");
    // Without a tag the value of "tag" is null, the text fields are present but empty, and there
    // is no legacyEncoding key.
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
    // Same file as in the default case, where the answer is ID3v2, so the option alone makes the
    // difference.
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
    // Each key must be found at or after the position of the one before it. The quotes are part of
    // the search, so that "Title" does not match inside the value "V2 Title".
    std::size_t previous = 0;
    for (const char* key : {"\"path\"", "\"tag\"", "\"Title\"", "\"Artist\"", "\"Album\"",
                            "\"Comment\"", "\"Year\"", "\"legacyEncoding\""}) {
        const std::size_t at = raw.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GE(at, previous) << key << " in " << raw;
        previous = at;
    }
}

TEST_F(TagsCommandTest, PrintsTextAsUtf8) {
    const std::string title = "\xE6\xB5\x8B\xE8\xAF\x95 \xC3\xA9"; // "测试 é" in UTF-8
    // The leading byte 3 marks the frame text as UTF-8, an encoding that ID3v2.4 added.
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
    // The good file comes last, so its line shows that none of the three before it ended the run.
    // The lines follow the order of the arguments.
    const CliRun run = RunTags({missing.string(), folder.string(), pipe.string(), good.string()});
    // Files that cannot be read are reported in their own lines and do not change the exit status.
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
    // Only the bare name is passed. The full path would begin with the folder and not with a dash,
    // and would prove nothing.
    const CliRun run = RunTags({"--", file.filename().string()});
    // The name is relative to the working folder, where it does not exist;
    // what matters is that it is taken as a file, not as an option.
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["path"], "-dash.mp3");
}

// Files as a mixed collection holds them, each tagged on a system of its
// own code page: every field comes out right with nothing set.
struct MixedFile {
    const char* name;
    // A std::string and not a C string, because tag bytes contain zeros.
    std::string bytes;
    const char* title;
    const char* artist;
    const char* legacyEncoding; // null: the key must be absent
};

// The title 晴天 occurs in GBK, Big5 and UTF-16, and each time the same UTF-8 bytes are expected.
// GBK text is reported as GB18030, which is a superset of it. The Cyrillic title takes 23 bytes in
// UTF-8 and so fits the 30 bytes that ID3v1 has for a title.
std::vector<MixedFile> MixedCollection() {
    const std::string audio(300, '\x55');
    const auto v2 = [&](const std::string& title, const std::string& artist) {
        return Tag(3, Frame23("TIT2", "\0" + title) + Frame23("TPE1", "\0" + artist)) + audio;
    };
    const auto v1 = [&](const std::string& title, const std::string& artist) {
        return audio + V1Block(title, artist, "", "1999");
    };
    return {
        // 晴天 / 周杰伦 in GBK.
        {"gbk.mp3", v2("\xC7\xE7\xCC\xEC", "\xD6\xDC\xBD\xDC\xC2\xD7"), "\xE6\x99\xB4\xE5\xA4\xA9",
         "\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6", "GB18030"},
        // 晴天 / 周杰倫 in Big5.
        {"big5.mp3", v1("\xB4\xB8\xA4\xD1", "\xA9\x50\xAA\x4E\xAD\xDB"), "\xE6\x99\xB4\xE5\xA4\xA9",
         "\xE5\x91\xA8\xE6\x9D\xB0\xE5\x80\xAB", "Big5"},
        // 夜に駆ける / YOASOBI in Shift_JIS.
        {"sjis.mp3", v2("\x96\xE9\x82\xC9\x8B\xEC\x82\xAF\x82\xE9", "YOASOBI"),
         "\xE5\xA4\x9C\xE3\x81\xAB\xE9\xA7\x86\xE3\x81\x91\xE3\x82\x8B", "YOASOBI", "Shift_JIS"},
        // Für Elise / Beethoven in Windows-1252.
        {"latin.mp3", v1("F\xFCr Elise", "Beethoven"), "F\xC3\xBCr Elise", "Beethoven",
         "Windows-1252"},
        // Группа крови / Кино in UTF-8, in an ID3v1 tag.
        {"utf8.mp3",
         v1("\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE"
            "\xD0\xB2\xD0\xB8",
            "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"),
         "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2"
         "\xD0\xB8",
         "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "UTF-8"},
        // UTF-16 text only: there is no legacy text to name an encoding for.
        {"utf16.mp3",
         Tag(3, Frame23("TIT2", std::string("\x01\xFF\xFE\x74\x66\x29\x59", 7))) + audio,
         "\xE6\x99\xB4\xE5\xA4\xA9", "", nullptr},
    };
}

TEST_F(TagsCommandTest, MixedCollectionReadsRightWithNothingSet) {
    std::vector<std::string> paths;
    const std::vector<MixedFile> files = MixedCollection();
    for (const MixedFile& file : files) {
        paths.push_back(m_dir.WriteFile(file.name, file.bytes).string());
    }
    // An unset variable and the value "auto" must give the same results. All files go into one
    // run, so an encoding found for one file must not carry over to the next.
    for (const std::string& codePage : {std::string(), std::string("auto")}) {
        const CliRun run = RunTags(paths, codePage);
        ASSERT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.lines.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const json& line = run.lines[i];
            EXPECT_EQ(line["Title"], files[i].title) << files[i].name;
            EXPECT_EQ(line["Artist"], files[i].artist) << files[i].name;
            if (files[i].legacyEncoding == nullptr) {
                // Asked with contains, as reading a missing key from a const object with the index
                // operator is not allowed.
                EXPECT_FALSE(line.contains("legacyEncoding")) << files[i].name;
            } else {
                EXPECT_EQ(line["legacyEncoding"], files[i].legacyEncoding) << files[i].name;
            }
        }
    }
}

TEST_F(TagsCommandTest, ACodePageSetByNameDecodesEveryTagWithIt) {
    // Ф in Windows-1251.
    const auto file = m_dir.WriteFile("cyrillic.mp3", std::string(300, '\x55') + V1Block("\xD4"));
    // The byte D4 is Ф in this code page, U+0424, which is D0 A4 in UTF-8. The encoding is
    // reported under the name that was set, CP1251.
    const CliRun run = RunTags({file.string()}, "CP1251");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["Title"], "\xD0\xA4");
    EXPECT_EQ(run.lines[0]["legacyEncoding"], "CP1251");
}

TEST_F(TagsCommandTest, CommentIsNotMachineData) {
    // A COMM frame holds an encoding byte, a three-letter language, a description closed by a zero
    // byte and then the text. The first frame is described as iTunNORM and carries only hex
    // figures. The second has an empty description, and its length of 17 is 1 + 3 + 1 + 12. The
    // comment has to come from the second although the other stands before it.
    const auto file = m_dir.WriteFile(
        "itunes.mp3", Tag(3, Frame23("COMM", std::string("\0engiTunNORM\0 00000A1B 00000B2C", 33)) +
                                 Frame23("COMM", std::string("\0eng\0Live at home", 17))) +
                          std::string(300, '\x55'));
    const CliRun run = RunTags({file.string()});
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["Comment"], "Live at home");
}

} // namespace
