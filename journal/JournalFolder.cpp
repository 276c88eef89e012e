/*
 * Locates and lists the journals, reads the opt-out setting and tests whether one path lies within
 * another. The functions share no state, and file system errors are not thrown from the listing
 * but shorten its result.
 */
#include "journal/JournalFolder.h"

#include "platform/StateFolder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace fs = std::filesystem;

std::optional<fs::path> JournalFolder() {
    if (auto state = platform::UserStateFolder()) {
        return *state / "journal";
    }
    return std::nullopt;
}

std::vector<fs::path> ListJournals(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder sets ec at once and gives an empty list. An error from is_regular_file
    // skips just that entry, because increment sets ec anew.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() == ".journal" && it->is_regular_file(ec)) {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() > b.filename().native();
    });
    return files;
}

bool JournalOptedOut() {
    const char* value = std::getenv("TUNEBRISK_NO_JOURNAL");
    return value != nullptr && std::string_view(value) == "1";
}

bool IsWithinFolder(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path inner = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path outer = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    // An empty outer path has no components to compare, so the loop below would accept every path.
    if (ec || outer.empty()) {
        return false;
    }
    auto i = inner.begin();
    // Whole components are compared, not characters: "/a/bc" is not within "/a/b".
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) {
            return true; // a trailing separator
        }
        if (i == inner.end() || *i != *o) {
            return false;
        }
    }
    return true;
}
