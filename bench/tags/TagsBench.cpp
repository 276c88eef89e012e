// Times reading the five tag fields of many files three ways: our ID3v2
// reader, a bare loop that opens each file, reads 10 bytes and closes it, and
// TagLib. Each file holds an ID3v2.3 tag whose 100 kB cover picture comes
// before the text frames, so a reader that does not skip frames pays for it.
// A fourth loop, which reads the first 1024 bytes and then the 1024 bytes
// after the picture, shows the least that any reader skipping the picture
// must do.
#include "tags/CId3v2Tag.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPictureSize = 100 * 1024;
constexpr int kRounds = 7;
// Where the text frames start: after the tag header, the picture frame's
// header, and the picture frame's content.
constexpr std::size_t kTextFramesOffset = 10 + 10 + 14 + kPictureSize;

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Frame(const std::string& id, const std::string& content) {
    return id + BigEndian32(static_cast<std::uint32_t>(content.size())) + std::string(2, '\0') +
           content;
}

std::string Synchsafe(std::uint32_t value) {
    return {static_cast<char>((value >> 21) & 0x7F), static_cast<char>((value >> 14) & 0x7F),
            static_cast<char>((value >> 7) & 0x7F), static_cast<char>(value & 0x7F)};
}

std::string Utf16(const std::string& ascii) {
    std::string out = "\x01\xFF\xFE";
    for (char ch : ascii) {
        out += ch;
        out += '\0';
    }
    return out + std::string(2, '\0');
}

std::string MakeFile(int index) {
    const std::string number = std::to_string(index);
    std::string body = Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) +
                                         std::string(kPictureSize, static_cast<char>(index)));
    body += Frame("TIT2", Utf16("Title " + number));
    body += Frame("TPE1", std::string(1, '\0') + "Artist " + std::to_string(index % 500));
    body += Frame("TALB", std::string(1, '\0') + "\xD7\xA8\xBC\xAD " + std::to_string(index % 50));
    body += Frame("COMM", std::string("\0eng\0", 5) + "Comment");
    body += Frame("TYER", std::string(1, '\0') + "2005");
    body += std::string(1024, '\0');
    std::string audio(4096, '\0');
    for (std::size_t i = 0; i < audio.size(); i += 418) {
        audio[i] = '\xFF';
        audio[i + 1] = '\xFB';
    }
    return "ID3\x03" + std::string(2, '\0') + Synchsafe(static_cast<std::uint32_t>(body.size())) +
           body + audio;
}

std::vector<fs::path> MakeCorpus(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "track%05d.mp3", i);
        files.push_back(folder / name);
        if (!fs::exists(files.back())) {
            std::ofstream(files.back(), std::ios::binary) << MakeFile(i);
        }
    }
    return files;
}

// Guards against the compiler dropping work whose result is never used.
std::size_t g_sink = 0;

void ReadOurs(const fs::path& file) {
    CId3v2Tag tag;
    if (tag.Read(file) == 2) {
        g_sink += tag.GetTitle().size() + tag.GetArtist().size() + tag.GetAlbum().size() +
                  tag.GetComment().size() + tag.GetYear().size();
    }
}

void ReadMinimal(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        char header[10];
        g_sink += static_cast<std::size_t>(::read(fd, header, sizeof header));
        ::close(fd);
    }
}

void ReadTwice(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        static char block[1024];
        g_sink += static_cast<std::size_t>(::pread(fd, block, sizeof block, 0));
        g_sink += static_cast<std::size_t>(::pread(fd, block, sizeof block, kTextFramesOffset));
        ::close(fd);
    }
}

void ReadTagLib(const fs::path& file) {
    TagLib::MPEG::File mpeg(file.c_str(), false);
    if (TagLib::ID3v2::Tag* tag = mpeg.ID3v2Tag()) {
        g_sink += tag->title().size() + tag->artist().size() + tag->album().size() +
                  tag->comment().size() + tag->year();
    }
}

double Seconds(const std::vector<fs::path>& files,
               const std::function<void(const fs::path&)>& read) {
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : files) {
        read(file);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: tags_bench FOLDER [COUNT]\n", stderr);
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::vector<fs::path> files = MakeCorpus(argv[1], count);
    // One untimed pass brings every file into the page cache.
    Seconds(files, ReadMinimal);
    // Each round times every loop once; a ratio is taken within a round, so
    // that a machine whose speed drifts between rounds moves both sides.
    std::vector<double> minimal, twice, ours, taglib, oursByMinimal, twiceByMinimal, oursByTagLib;
    for (int round = 0; round < kRounds; ++round) {
        minimal.push_back(Seconds(files, ReadMinimal));
        ours.push_back(Seconds(files, ReadOurs));
        twice.push_back(Seconds(files, ReadTwice));
        taglib.push_back(Seconds(files, ReadTagLib));
        oursByMinimal.push_back(ours.back() / minimal.back());
        twiceByMinimal.push_back(twice.back() / minimal.back());
        oursByTagLib.push_back(ours.back() / taglib.back());
    }
    std::printf("files: %d, median of %d rounds\n", count, kRounds);
    std::printf("minimal open+read 10 bytes+close: %8.3f s\n", Median(minimal));
    std::printf("two reads (start, after picture): %8.3f s\n", Median(twice));
    std::printf("ours (ID3v2 Read + 5 getters):    %8.3f s\n", Median(ours));
    std::printf("TagLib (MPEG::File, 5 fields):    %8.3f s\n", Median(taglib));
    std::printf("two reads/minimal: %.2f (the least a reader skipping the picture costs)\n",
                Median(twiceByMinimal));
    std::printf("ours/minimal: %.2f (target <= 1.5)\n", Median(oursByMinimal));
    std::printf("ours/TagLib:  %.2f (target < 1)\n", Median(oursByTagLib));
    return g_sink == 0 ? 1 : 0;
}
