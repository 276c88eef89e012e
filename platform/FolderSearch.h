#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

struct FolderEntry {
    // The entry's own name, no folder part, in the system's own form: a
    // listing can hold many thousands of names, and a parsed path for each
    // would cost several times the name itself.
    std::filesystem::path::string_type name;
    bool isFolder = false;  // a real folder; a link to a folder is not one
    bool isRegular = false; // a plain file with data: no folder, link, pipe, socket or device
    bool isHidden = false;
    bool isSystem = false;
    bool isSymlink = false;
};

// The entries of one folder, without "." and "..", sorted by name (byte order)
// so that every run visits them in the same order. A folder that cannot be
// opened gives an empty list and sets ec; nothing is thrown. The kinds are
// those of the entries themselves: a link is never followed to find them.
// A sibling sets isHidden and isSystem from the system's own marks (POSIX:
// a name starting with "."; no system entries there).
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, std::error_code& ec);

} // namespace platform
