/*
 * Answers questions about paths and makes small changes to folders, mostly with one system call
 * each. No state is kept between calls; only the raised limit on open files outlasts its call, for
 * the whole process. Failures come back as false, as an empty optional or, for the limit, as a
 * modest number, so the reason in errno is not passed on.
 */
#include "platform/CFolder.h"
#include "platform/EntryInfoPosix.h"
#include "platform/FileSystem.h"

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The stat buffer means something only when the call returned 0.
std::optional<EntryInfo> InfoIfFound(int result, const struct stat& info) {
    if (result != 0) {
        return std::nullopt;
    }
    return ToEntryInfo(info);
}

} // namespace

std::optional<EntryInfo> InspectEntry(const std::filesystem::path& path) {
    struct stat info {};
    const int result = lstat(path.c_str(), &info);
    return InfoIfFound(result, info);
}

std::optional<EntryInfo> InspectTarget(const std::filesystem::path& path) {
    struct stat info {};
    const int result = stat(path.c_str(), &info);
    return InfoIfFound(result, info);
}

bool PathExists(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool CreateOneFolder(const std::filesystem::path& path) {
    // The process's umask takes bits away from 0777: with 022 the folder gets 0755.
    return mkdir(path.c_str(), 0777) == 0;
}

bool RemoveEmptyFolder(const std::filesystem::path& path) {
    // A trailing slash would make the system resolve a link named by the last
    // component, so it is cut off; rmdir then refuses a link to a folder.
    std::string name = path.native();
    // "music//" becomes "music", while "/" keeps its one character and does not turn into an empty
    // path.
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return rmdir(name.c_str()) == 0;
}

bool CanChangeFolder(const std::filesystem::path& folder) {
    // Adding or removing a name takes both write and search permission. AT_EACCESS asks for the
    // effective user and group, the ones later calls are judged by, and not the real ones.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsNameAcceptable(NativeView name) {
    // NAME_MAX counts bytes, so a UTF-8 letter of two bytes counts twice. A NUL is refused because
    // the system would end the name there.
    return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
           name.find('/') == NativeView::npos && name.find('\0') == NativeView::npos;
}

bool LeadingDotHidesName() {
    return true;
}

std::size_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // A low figure that a caller can still plan with when the limit cannot be read.
        return 256;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // With a soft limit of 1024 and a hard one of 4096 the answer is 4096; if raising fails,
        // limit is untouched and 1024 is returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // No limit at all is answered with 1048576.
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(1) << 20
                                           : static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace platform
