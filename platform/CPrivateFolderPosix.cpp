#include "platform/CPrivateFolder.h"
#include "platform/TempFolder.h"
#include "platform/UniqueFdPosix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kUserOnly = 0700;
// Names already taken by a process that had the same id before are skipped;
// this many tries cannot all fail without something being badly wrong.
constexpr int kNameTries = 1000;

std::atomic<unsigned> g_nextSerial{0};

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A folder of the user with access for the user alone: nobody else can list
// it, add to it or rename what is inside.
bool IsPrivateFolderOfOurs(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 0777) == kUserOnly;
}

// Opens the folder at name inside the parent (a path when parent is
// AT_FDCWD), making it first when it is missing. A link at the name is never
// followed, and a folder that is not private to the user is refused.
UniqueFd OpenPrivateFolder(int parent, const char* name) {
    if (mkdirat(parent, name, kUserOnly) != 0 && errno != EEXIST) {
        return UniqueFd();
    }
    UniqueFd fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen() || !IsPrivateFolderOfOurs(fd.Get())) {
        return UniqueFd();
    }
    return fd;
}

// The runtime folder the system gives the logged-in user, when it is set to an
// absolute path and is the user's alone, as the base directory rules demand.
UniqueFd RuntimeFolder(std::filesystem::path& path) {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/') {
        return UniqueFd();
    }
    UniqueFd runtime(open(value, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!runtime.IsOpen() || !IsPrivateFolderOfOurs(runtime.Get())) {
        return UniqueFd();
    }
    UniqueFd ours = OpenPrivateFolder(runtime.Get(), "tunebrisk");
    if (ours.IsOpen()) {
        path = std::filesystem::path(value) / "tunebrisk";
    }
    return ours;
}

UniqueFd UserFolder(std::filesystem::path& path) {
    if (UniqueFd runtime = RuntimeFolder(path); runtime.IsOpen()) {
        return runtime;
    }
    const std::filesystem::path user = GetTempFolder() / ("tunebrisk-" + std::to_string(geteuid()));
    UniqueFd fd = OpenPrivateFolder(AT_FDCWD, user.c_str());
    if (fd.IsOpen()) {
        path = user;
    }
    return fd;
}

// Left-over folders are looked at up to this many entries at a time, so that
// a folder crowded by some fault never holds up a run.
constexpr int kLeftOverLookCap = 4096;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// A listing of the open folder, through a descriptor of its own.
UniqueDir ListOf(int folder) {
    const int copy = dup(folder);
    if (copy < 0) {
        return nullptr;
    }
    UniqueDir list(fdopendir(copy));
    if (list == nullptr) {
        close(copy);
    }
    return list;
}

// The process id a folder name "<pid>.<serial>" names.
std::optional<pid_t> ProcessOfName(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size() || dot > 9) {
        return std::nullopt;
    }
    pid_t pid = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i == dot) {
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        if (i < dot) {
            pid = pid * 10 + (c - '0');
        }
    }
    return pid;
}

// Empties and removes one left-over folder; its entries are files of ours
// (the folder around it lets nobody else in), a link among them is removed,
// never followed.
void RemoveLeftOver(int parent, const char* name) {
    UniqueFd folder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) {
        return;
    }
    const UniqueDir list = ListOf(folder.Get());
    if (list == nullptr) {
        return;
    }
    int looked = 0;
    while (const dirent* entry = readdir(list.get())) {
        const std::string_view inside = entry->d_name;
        if (inside != "." && inside != ".." && ++looked < kLeftOverLookCap) {
            unlinkat(folder.Get(), entry->d_name, 0);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A run killed before it could clean up (kill -9, a power cut on a folder that
// survives it) leaves its folder and its path list behind. The next run
// removes the folders of processes that no longer exist; one of a process
// that still runs is never touched. Should a process of another PID
// namespace sharing this folder be taken for gone, it loses only names: its
// open path list stays readable, and it removes what it made without fault.
void RemoveLeftOvers(int parent) {
    const UniqueDir list = ListOf(parent);
    if (list == nullptr) {
        return;
    }
    int looked = 0;
    while (const dirent* entry = readdir(list.get())) {
        if (++looked > kLeftOverLookCap) {
            return;
        }
        const std::optional<pid_t> pid = ProcessOfName(entry->d_name);
        if (pid && *pid > 0 && *pid != getpid() && kill(*pid, 0) != 0 && errno == ESRCH) {
            RemoveLeftOver(parent, entry->d_name);
        }
    }
}

// One folder per process and per object, named by the process so that a
// left-over one can be told apart.
std::error_code MakeProcessFolder(int parent, const std::filesystem::path& parentPath,
                                  std::filesystem::path& made) {
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name =
            std::to_string(getpid()) + "." + std::to_string(g_nextSerial.fetch_add(1));
        if (mkdirat(parent, name.c_str(), kUserOnly) == 0) {
            made = parentPath / name;
            return {};
        }
        if (errno != EEXIST) {
            return LastError();
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

// Where the user's own folder was taken or cannot be made, a folder of a
// random name is made in the temporary folder: it is new, so it is ours.
std::error_code MakeUnguessableFolder(std::filesystem::path& made) {
    std::string pattern =
        (GetTempFolder() / ("tunebrisk-" + std::to_string(geteuid()) + "-XXXXXX")).native();
    if (mkdtemp(pattern.data()) == nullptr) {
        return LastError();
    }
    made = pattern;
    return {};
}

} // namespace

CPrivateFolder::~CPrivateFolder() {
    Remove();
}

std::error_code CPrivateFolder::Create() {
    Remove();
    std::filesystem::path userPath;
    const UniqueFd user = UserFolder(userPath);
    if (!user.IsOpen()) {
        return MakeUnguessableFolder(m_path);
    }
    RemoveLeftOvers(user.Get());
    return MakeProcessFolder(user.Get(), userPath, m_path);
}

void CPrivateFolder::Remove() {
    if (!m_path.empty()) {
        rmdir(m_path.c_str());
        m_path.clear();
    }
}

} // namespace platform
