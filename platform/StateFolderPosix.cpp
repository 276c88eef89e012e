/*
 * Builds the state folder's path from the first source that gives an absolute one: XDG_STATE_HOME,
 * then HOME, then the user's password entry.
 */
#include "platform/StateFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// A relative value is to be ignored, as the base directory rules say.
std::optional<std::filesystem::path> AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, since its first character is the terminating NUL.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeFolder() {
    if (auto home = AbsoluteVariable("HOME")) {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        return std::nullopt;
    }
    // The entry is in storage the C library may reuse, so the folder is copied into a path.
    return std::filesystem::path(entry->pw_dir);
}

} // namespace

std::optional<std::filesystem::path> UserStateFolder() {
    if (auto state = AbsoluteVariable("XDG_STATE_HOME")) {
        return *state / "tunebrisk";
    }
    if (auto home = HomeFolder()) {
        return *home / ".local" / "state" / "tunebrisk";
    }
    return std::nullopt;
}

} // namespace platform
