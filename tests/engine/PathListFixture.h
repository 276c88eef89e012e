#pragma once

#include "engine/CLogSink.h"
#include "engine/CTrackOrganizer.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// The path list tests' fixture and their independent reader of the file.
namespace pathlist {

namespace fs = std::filesystem;

class RecordingSink : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

inline std::u16string ReadUnits(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return units;
}

// Decodes the path list file independently of the engine's own reader.
inline std::vector<fs::path> ReadRecords(const fs::path& path) {
    const std::u16string units = ReadUnits(path);
    std::vector<fs::path> records;
    std::size_t start = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\n') {
            const std::wstring wide =
                platform::Utf16ToWide(std::u16string_view(units).substr(start, i - start));
            records.push_back(platform::WideToPath(wide));
            start = i + 1;
        }
    }
    EXPECT_EQ(start, units.size()) << "the file ends inside a record";
    return records;
}

inline void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).put('x');
}

// Points the program's temporary folder at a folder of the test, so that the
// path list file of a running program is never touched.
class PathListTest : public ::testing::Test {
protected:
    void SetUp() override {
        tempFolder = tmp.MakeFolder("tmp");
        m_tmpDirEnv.SetPath(tempFolder);
    }
    // The path list file of the organizer's run in progress.
    fs::path ListPath() const { return organizer.GetPathListPath(); }
    // Every path list file below the temporary folder, whichever run made it.
    std::vector<fs::path> ListsLeft() const { return FindNamed(tempFolder, "fileList8642.log"); }
    // The path list file once the records gathered so far are written.
    fs::path WrittenList() {
        organizer.FlushPathList();
        return ListPath();
    }
    std::vector<fs::path> Collected() { return ReadRecords(WrittenList()); }

    TempDir tmp;
    fs::path tempFolder;
    RecordingSink sink;
    CTrackOrganizer organizer;

private:
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
};

} // namespace pathlist
