// Times collecting a large tree into the path list file against
// `find SRC -name '*.mp3' > list` on the same tree, in the same run.

#include "engine/CTrackOrganizer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ParseOptions keeps both counts at 1 or more; Median relies on there being at least one recorded
// round.
struct Options {
    int files = 100000;
    int reps = 5;
    fs::path tree; // an existing tree to use instead of a generated one
    bool keep = false;
};

struct TreeStats {
    int files = 0;
    int music = 0;
    int folders = 0;
};

// An option that lacks its value ends in the usage message, just like an unknown one. atoi gives 0
// for text that is no number and max lifts that to 1, so "--files abc" builds a single file.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--files" && hasValue) {
            options.files = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--reps" && hasValue) {
            options.reps = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--tree" && hasValue) {
            options.tree = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_collect [--files N] [--reps R] [--tree DIR] [--keep]\n");
            return false;
        }
    }
    return true;
}

bool MakeEmptyFile(const fs::path& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// Artist / album / disc folders, 250 files in each disc folder; one file in
// ten is a cover, a playlist or a text file. Tags are not read when
// collecting, so the files are empty.
bool BuildTree(const fs::path& src, int fileCount, TreeStats& stats) {
    constexpr int kPerFolder = 250;
    static const char* const kOthers[] = {"cover.jpg", "list.m3u", "notes.txt"};
    // Each pass fills one folder, and the last may be partly filled: 600 files give folders of
    // 250, 250 and 100.
    for (int made = 0; made < fileCount; ++stats.folders) {
        // The running folder number gives each folder its own path: 47 becomes Artist 2 (47 / 20),
        // Album 3 (23 % 10) and Disc 2 (47 % 2 + 1).
        const int leaf = stats.folders;
        const fs::path folder = src / ("Artist " + std::to_string(leaf / 20)) /
                                ("Album " + std::to_string(leaf / 2 % 10)) /
                                ("Disc " + std::to_string(leaf % 2 + 1));
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            return false;
        }
        for (int i = 0; i < kPerFolder && made < fileCount; ++i, ++made) {
            // Indexes 9, 19, 29 and so on are not music and take the three other names in turn: "9
            // cover.jpg", "19 list.m3u", "29 notes.txt", "39 cover.jpg". The leading index keeps
            // names distinct within a folder. A full folder holds 225 .mp3 files and 25 others.
            const bool music = i % 10 != 9;
            const std::string name =
                music ? std::to_string(i) + " Track name " + std::to_string(made) + ".mp3"
                      : std::to_string(i) + " " + kOthers[i / 10 % 3];
            if (!MakeEmptyFile(folder / name)) {
                return false;
            }
            stats.music += music ? 1 : 0;
            ++stats.files;
        }
    }
    return true;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of this process, and of the finished children (the shell and
// find): on a busy machine these move far less than the wall clock.
double OwnCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    // Only children that have been waited for are counted. std::system waits for its shell, so the
    // difference across one call is the cost of that call.
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sorts its own copy, so the caller's values stay in round order. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5. The list must not be empty, as values[mid - 1] would then lie
// outside it.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Counts newline bytes, so a path that itself contains a newline counts more than once, and a file
// that cannot be opened gives 0.
long CountLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.native()) {
        // Nothing can be escaped inside single quotes, so a quote in the path closes the string,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The vectors grow together, one entry for each recorded round; the counts and listBytes are
// overwritten and hold the latest round's values.
struct Timings {
    std::vector<double> find;
    std::vector<double> collect;
    std::vector<double> ratio; // collect / find, pair by pair
    std::vector<double> findCpu;
    std::vector<double> collectCpu;
    std::vector<double> cpuRatio;
    long findCount = 0;
    long collectCount = 0;
    std::uint64_t listBytes = 0;
};

bool RunOnce(const fs::path& src, const fs::path& work, Timings& timings, bool record) {
    const std::string command = "find " + Quoted(src) + " -name '*.mp3' > " + Quoted(work / "list");
    int status = 0;
    const double findCpuStart = ChildrenCpuSeconds();
    const double findTime = SecondsOf([&] { status = std::system(command.c_str()); });
    const double findCpu = ChildrenCpuSeconds() - findCpuStart;
    // find also reports failure when it could not read some folder, so a tree with an unreadable
    // folder ends the benchmark here.
    if (status != 0) {
        std::fprintf(stderr, "find failed: %s\n", command.c_str());
        return false;
    }
    // A new organizer for each round, so that no count or list carries over; making it is not part
    // of the measured time.
    CTrackOrganizer organizer;
    bool opened = false;
    const double collectCpuStart = OwnCpuSeconds();
    // Opening and flushing the list are timed as well, since find's time includes the shell
    // creating and writing its own list.
    const double collectTime = SecondsOf([&] {
        opened = organizer.OpenPathList(nullptr);
        organizer.AddFolder(src);
        // A run writes what is still gathered once collecting ends.
        organizer.FlushPathList();
    });
    const double collectCpu = OwnCpuSeconds() - collectCpuStart;
    if (!opened || !organizer.IsPathListHealthy()) {
        std::fprintf(stderr, "the path list file could not be made or written\n");
        return false;
    }
    // The results are read only after both measurements, so counting lines adds to neither.
    timings.findCount = CountLines(work / "list");
    timings.collectCount = organizer.GetFileCount();
    timings.listBytes = fs::file_size(organizer.GetPathListPath());
    if (record) {
        timings.find.push_back(findTime);
        timings.collect.push_back(collectTime);
        // Dividing within a round lets load that slows both halves largely cancel out. The median
        // of these ratios need not equal the quotient of the two printed medians.
        timings.ratio.push_back(collectTime / findTime);
        timings.findCpu.push_back(findCpu);
        timings.collectCpu.push_back(collectCpu);
        timings.cpuRatio.push_back(collectCpu / findCpu);
    }
    return true;
}

int Run(const Options& options, const fs::path& work) {
    fs::path src = options.tree;
    TreeStats stats;
    if (src.empty()) {
        src = work / "src";
        std::printf("building %d files below %s ...\n", options.files, src.c_str());
        if (!BuildTree(src, options.files, stats)) {
            std::fprintf(stderr, "cannot build the tree\n");
            return 1;
        }
        std::printf("tree         %d files (%d .mp3) in %d folders\n", stats.files, stats.music,
                    stats.folders);
    }
    // The path list file goes to the work folder, away from a running program's.
    fs::create_directories(work / "tmp");
    // This replaces any TMPDIR already set. It has to come before the first organizer opens its
    // list, and after main has used the system's temporary folder to place the work folder.
    setenv("TMPDIR", (work / "tmp").c_str(), 1);

    Timings timings;
    // An unrecorded round first, to bring the tree's directory data into the system's cache;
    // otherwise find, which goes first, would bear the cost of the disk alone.
    if (!RunOnce(src, work, timings, false)) {
        return 1;
    }
    for (int i = 0; i < options.reps; ++i) {
        if (!RunOnce(src, work, timings, true)) {
            return 1;
        }
    }
    std::printf("paths        find %ld, AddFolder %ld (%llu bytes in the path list file)\n",
                timings.findCount, timings.collectCount,
                static_cast<unsigned long long>(timings.listBytes));
    std::printf("medians of %d runs   wall ms   cpu ms\n", options.reps);
    std::printf("find               %8.1f %8.1f\n", Median(timings.find) * 1000,
                Median(timings.findCpu) * 1000);
    std::printf("AddFolder          %8.1f %8.1f\n", Median(timings.collect) * 1000,
                Median(timings.collectCpu) * 1000);
    std::printf("ratio              %8.2fx %7.2fx (AddFolder / find, pair by pair; "
                "target <= 1.2x)\n",
                Median(timings.ratio), Median(timings.cpuRatio));
    // A difference is only noted and the exit code stays 0, because a tree given with --tree may
    // hold entries that the two treat differently.
    if (timings.findCount != timings.collectCount) {
        std::printf("note         the counts differ: find also lists hidden files and links\n");
    }
    return 0;
}

} // namespace

// Exit codes: 2 for a bad command line, 1 when a step fails, 0 when the figures were printed.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "tunebrisk-bench-collect-XXXXXX").string();
    // mkdtemp writes the real name over the trailing X characters, so pattern must be a writable
    // string and holds the folder's path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    const fs::path work = pattern;
    // The result is kept rather than returned at once, so that the work folder is also removed
    // after a failed run.
    const int result = Run(options, work);
    if (options.keep) {
        std::printf("kept         %s\n", work.c_str());
    } else {
        std::error_code ec;
        // With an error code a failed removal does not throw, and the benchmark's result stands.
        fs::remove_all(work, ec);
    }
    return result;
}
