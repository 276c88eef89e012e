#pragma once

#include "platform/CUnsettledCopy.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/VolumeTraits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace platform {

// An open folder through which names inside it are reached. Below a folder
// opened by path, every further level is entered from its parent by name and
// never through a symbolic link, so a link planted inside a tree cannot lead
// a walk outside it, however the link changes while the walk goes on.
//
// A sibling for another system must give the same guarantees: a child is
// entered only when it is a real folder (not a link or other redirection),
// names are created inside the folder that is held open (not by path text),
// a move never replaces an existing entry and never writes through a link at
// the new name, and a copy across volumes keeps the promises of MoveInto.
class CFolder {
public:
    CFolder() = default;
    ~CFolder();
    CFolder(const CFolder&) = delete;
    CFolder& operator=(const CFolder&) = delete;
    CFolder(CFolder&& other) noexcept;
    CFolder& operator=(CFolder&& other) noexcept;

    // Opens the folder the path names; links on the way, and a link naming
    // the folder itself, are followed, since the path is the user's own
    // choice. With create set, a missing folder is made when its parent
    // exists (one level only); created tells whether that happened.
    std::error_code Open(const std::filesystem::path& path, bool create, bool& created);

    // Opens the folder called name directly inside this one, making it first
    // when it is missing and create is set. A link of that name gives
    // std::errc::too_many_symbolic_link_levels, any other entry that is no
    // folder std::errc::not_a_directory; neither is touched. likelyMissing
    // says the folder is most probably not there yet (its parent was just
    // made), so making it is tried first; the result is the same either way.
    std::error_code OpenChild(NativeView name, bool create, bool& created, CFolder& child,
                              bool likelyMissing = false) const;

    bool IsOpen() const { return m_handle != -1; }
    std::optional<FileIdentity> Identity() const;
    // What stands at the name inside this folder, a link not followed.
    std::optional<EntryInfo> Inspect(NativeView name) const;

    // Moves the regular file at the path to the name inside this folder and
    // never replaces anything there, a link or an entry made by another
    // program at the same moment included (std::errc::file_exists). Anything
    // at the source that is not a regular file is refused
    // (std::errc::operation_not_supported) and stays, or is put straight back.
    //
    // Within one volume this is one rename. Across volumes the data goes to a
    // private copy ".tunebrisk-XXXXXX.part" in this folder, locked while it
    // is written, which keeps the owner, group, mode, times and extended
    // attributes (access lists included) as far as the volume allows, is put
    // on disk and renamed into place without replace. Then the source is
    // renamed aside to a private name in its own folder and checked to be the
    // file that was copied, unchanged in size and modification time; only
    // then is it deleted. A source that changed is put back under its own
    // name, the copy is taken away again, and the move fails with
    // std::errc::device_or_resource_busy. An interruption at any moment
    // leaves the file whole at its source, at its destination, or both.
    //
    // When placed is given, a move that succeeds puts there the stamp of the
    // file at its new name, as the move itself saw it; when fingerprint is
    // given, a copy across volumes puts there the fingerprint of the bytes
    // it copied (ContentFingerprint.h), and a rename leaves it empty. volume,
    // when given, is what the caller knows of this folder's volume
    // (VolumeTraits.h), so that the move need not ask: where its driver
    // leaves a file's size and time alone when it renames it, the renamed
    // file is looked at through what the system learnt on the rename's way,
    // without asking the volume again (a round trip on a share); where it
    // stores no owner, a copy does not try to set one.
    //
    // When unsettled is given, a move across volumes stops once its copy is
    // made beside the destination and hands it over there (CUnsettledCopy.h):
    // the move succeeds only once that is settled, and placed and
    // fingerprint are left alone. A system that cannot leave a copy waiting
    // settles it at once and hands over nothing.
    std::error_code MoveInto(const NativeText& from, NativeView name, FileStamp* placed = nullptr,
                             std::optional<std::uint64_t>* fingerprint = nullptr,
                             const VolumeTraits* volume = nullptr,
                             std::unique_ptr<CUnsettledCopy>* unsettled = nullptr) const;

    // Removes copies ".tunebrisk-XXXXXX.part" left in this folder by a move
    // across volumes whose run is gone: only regular files of that exact
    // name pattern that no run holds. A run holds its copy locked
    // (FileLock.h) from before its first byte to its rename into place, and
    // the system lets the lock go when the run ends, so a copy nobody holds
    // is abandoned and goes at once. On Windows, where the system's copy
    // function makes the file and no lock can be on it from its first byte,
    // a copy goes when nobody has it open and its data has not changed for
    // ten minutes. Returns how many were removed.
    int RemoveAbandonedCopies() const;

    // The handle for the system's calls: a descriptor on POSIX, a HANDLE on
    // Windows.
    std::intptr_t Handle() const { return m_handle; }

private:
    explicit CFolder(std::intptr_t handle) : m_handle(handle) {}
    void Close();

    std::intptr_t m_handle = -1;
};

} // namespace platform
