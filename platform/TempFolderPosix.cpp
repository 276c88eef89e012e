#include "platform/TempFolder.h"

#include <cstdlib>
#include <sys/stat.h>

namespace platform {

std::filesystem::path GetTempFolder() {
    // A relative TMPDIR would make the folder depend on the current folder,
    // so only an absolute one that names a folder is taken.
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && env[0] == '/') {
        struct stat info {};
        if (stat(env, &info) == 0 && S_ISDIR(info.st_mode)) {
            return std::filesystem::path(env);
        }
    }
    return std::filesystem::path("/tmp");
}

} // namespace platform
