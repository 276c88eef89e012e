#pragma once

#include "engine/SeenContent.h"
#include "platform/CUnsettledCopy.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/VolumeTraits.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

// What the move step needs of the disk, so that one decision drives both a
// real run and a dry run. The real file system acts; the simulated one keeps
// the changes a run would make in memory, over the disk as it is, and
// answers as the real one would.
//
// Folders are reached from the target folder down, one name at a time, and
// never through a symbolic link. A Folder is a number that stays valid for
// the life of the file system object.
class CTargetFileSystem {
public:
    using Folder = std::size_t;

    virtual ~CTargetFileSystem() = default;

    // The target folder, made when it is missing and its parent exists. A
    // link naming the target is followed: the user chose that path.
    virtual std::error_code OpenTarget(const std::filesystem::path& target, Folder& folder) = 0;
    // The folder called name directly inside parent, made when it is missing.
    // A link or any other entry that is no folder is refused.
    virtual std::error_code OpenChild(Folder parent, const platform::NativeText& name,
                                      Folder& child) = 0;
    virtual std::optional<platform::FileIdentity> FolderIdentity(Folder folder) = 0;
    // True when this run made the folder (rather than finding it).
    virtual bool WasMade(Folder /*folder*/) const { return false; }
    // What the volume that holds the folder is like: its name rule, whether
    // it tells case apart. Asked for every move: a file system that has to
    // ask the volume keeps the answer.
    virtual platform::VolumeTraits FolderTraits(Folder /*folder*/) { return {}; }
    // The names of the entries in the folder now, as this file system sees
    // them.
    virtual std::vector<platform::NativeText> ListNames(Folder folder) = 0;

    // What stands at the source path now, a link not followed.
    virtual std::optional<platform::EntryInfo>
    InspectSource(const platform::NativeText& source) = 0;
    // The folder that holds the source path, as the path names it.
    virtual std::optional<platform::FileIdentity>
    SourceFolderIdentity(const platform::NativeText& source) = 0;

    // Moves the regular file at the source to name inside folder, never
    // replacing anything: std::errc::file_exists when the name is taken,
    // std::errc::no_such_file_or_directory when the source is gone,
    // std::errc::operation_not_supported when it is no regular file.
    virtual std::error_code MoveInto(const platform::NativeText& source, Folder folder,
                                     const platform::NativeText& name) = 0;
    // The same for a companion file of the music (a cover, lyrics), which a
    // record of the run tells from a song.
    virtual std::error_code MoveCompanionInto(const platform::NativeText& source, Folder folder,
                                              const platform::NativeText& name) {
        return MoveInto(source, folder, name);
    }
    // What the tag reading saw of the song the next moves take (to its
    // planned place, then to the fallback); nothing once it is done with.
    virtual void ExpectSong(const std::optional<SeenContent>& /*seen*/) {}
    // The stamp of the file the last MoveInto that succeeded put in place,
    // as the move saw it; nothing when the file system cannot tell.
    virtual std::optional<platform::FileStamp> LastPlaced() const { return std::nullopt; }
    // The fingerprint of the bytes the last MoveInto that succeeded copied
    // (FileContent.h); nothing when it renamed, or cannot tell.
    virtual std::optional<std::uint64_t> LastFingerprint() const { return std::nullopt; }

    // A file system may leave a move of a song across volumes unsettled
    // (platform::CUnsettledCopy): MoveInto then succeeds with the copy
    // beside its destination and the source whole, and whether the move
    // happened is known only from Settle. Moves of companions never wait.
    using SettledMove = platform::CUnsettledCopy::Result;
    // How many moves Settle has yet to tell of.
    virtual std::size_t Unsettled() const { return 0; }
    // Whether the moves that wait are enough to be settled now.
    virtual bool ShouldSettle() const { return false; }
    // Settles every move that waits: the outcome of each move Settle has not
    // told of yet, in the order of the moves.
    virtual std::vector<SettledMove> Settle() { return {}; }
};
