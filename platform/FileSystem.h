#pragma once

#include "platform/PathText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

// File-system services on paths. A sibling for another system must keep every
// promise written here; where the system lacks a concept (hidden by a leading
// dot, say) the header says what to answer instead.
namespace platform {

// Which file an entry is: equal identities name one file, also through two
// different names (hard links). A sibling fills them from whatever the system
// offers for that (a volume serial number and a file index on Windows).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class EntryKind {
    RegularFile,
    Folder,
    Link,  // a symbolic link (on Windows: any reparse point), never followed
    Other, // a pipe, a socket, a device
};

struct EntryInfo {
    EntryKind kind = EntryKind::Other;
    FileIdentity identity;
};

// What the path names, without following a link at its last component (links
// on the way to it are followed). Nothing when nothing is there.
std::optional<EntryInfo> InspectEntry(const std::filesystem::path& path);
// The same, following a link at the last component too.
std::optional<EntryInfo> InspectTarget(const std::filesystem::path& path);

// True when an entry of exactly this name exists; a symbolic link counts as an
// entry whether or not its target exists. No wildcard matching.
bool PathExists(const std::filesystem::path& path);

// Creates one folder; fails when anything exists at the path or the parent is
// missing.
bool CreateOneFolder(const std::filesystem::path& path);

// Removes one empty folder; never removes a file, a link or a folder that
// still holds anything.
bool RemoveEmptyFolder(const std::filesystem::path& path);

// True when this process may add and remove names in the folder, as far as
// the folder's own permissions and its volume tell (a read-only volume says
// no). A folder that is not there gives false.
bool CanChangeFolder(const std::filesystem::path& folder);

// True when the system would take the name as one entry of a folder: not
// empty, not "." or "..", no separator, no character the system refuses and
// not longer than the system allows for one name.
bool IsNameAcceptable(NativeView name);

// True where a name beginning with "." is hidden from file managers and
// folder listings (POSIX). A system that marks hidden files otherwise gives
// false.
bool LeadingDotHidesName();

// Lets the process hold as many open files and folders as the system allows
// it (POSIX: the soft limit is raised to the hard one) and returns that
// number. A system without such a limit returns a large number.
std::size_t RaiseOpenFileLimit();

// Moves a file to a new name and never replaces an existing entry there;
// only a regular file is moved, anything else (a link included) is refused.
// The folder of the new name is entered as the path says. Within one
// filesystem this is one atomic rename; across filesystems it is the copy of
// CFolder::MoveInto. A taken destination gives std::errc::file_exists.
std::error_code MoveFileNoReplace(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

} // namespace platform
