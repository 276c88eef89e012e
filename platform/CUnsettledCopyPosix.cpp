#include "platform/CUnsettledCopyPosix.h"

#include "platform/ContentFingerprint.h"
#include "platform/EntryInfoPosix.h"
#include "platform/FileCopyPosix.h"
#include "platform/FileLockPosix.h"
#include "platform/RenameNoReplacePosix.h"
#include "platform/UniqueFdPosix.h"
#include "platform/VolumeTraits.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

class CUnsettledCopyPosix final : public CUnsettledCopy {
public:
    CUnsettledCopyPosix(UniqueFd sourceFolder, std::string sourceName, UniqueFd in,
                        const struct stat& source, UniqueFd toFolder, std::string toName,
                        const VolumeTraits* volume)
        : m_sourceFolder(std::move(sourceFolder)), m_sourceName(std::move(sourceName)),
          m_in(std::move(in)), m_source(source), m_toFolder(std::move(toFolder)),
          m_toName(std::move(toName)) {
        if (volume != nullptr) {
            m_volume = *volume;
        }
    }

    ~CUnsettledCopyPosix() override {
        // Removed before its descriptor closes, so that the lock on it keeps
        // any other run off it to the end.
        if (m_out.IsOpen() && !m_named) {
            unlinkat(m_toFolder.Get(), m_copyName.c_str(), 0);
        }
    }

    std::error_code Fill() {
        m_out.Reset(CreateLockedCopy(m_toFolder.Get(), m_copyName));
        if (!m_out.IsOpen()) {
            return LastError();
        }
        m_sourceTraits = TraitsOfHandle(m_in.Get());
        return WriteCopy(m_in.Get(), m_source, m_out.Get(), m_bytes, m_sourceTraits,
                         !OwnerAndModeGoWithout());
    }

    std::uint64_t Size() const override { return static_cast<std::uint64_t>(m_source.st_size); }

protected:
    std::error_code PutOnDisk() override {
        return CheckCopy(m_in.Get(), m_source, m_out.Get(), m_sourceTraits.timeStep, m_copy);
    }

    std::error_code TakeName() override {
        if (auto ec = RenameWithinFolderNoReplaceAt(m_toFolder.Get(), m_copyName.c_str(),
                                                    m_toName.c_str(), m_copy)) {
            return ec;
        }
        m_named = true;
        // A driver that stamps a file with the time of its rename has just
        // overwritten the source's time on the copy: it is set again.
        const bool renameSetsTime =
            m_volume ? m_volume->renameSetsTime : TraitsOfHandle(m_toFolder.Get()).renameSetsTime;
        if (renameSetsTime) {
            const std::array<timespec, 2> times{m_source.st_atim, m_source.st_mtim};
            futimens(m_out.Get(), times.data());
        }
        return {};
    }

    void SyncFolder() override { platform::SyncFolder(m_toFolder.Get()); }

    Result RetireSource() override {
        Result result;
        result.error =
            platform::RetireSource(m_sourceFolder.Get(), m_sourceName.c_str(), m_in.Get(), m_source,
                                   m_toFolder.Get(), m_toName.c_str(), m_copy);
        if (result.error) {
            return result;
        }
        result.fingerprint = m_bytes.Value();
        // The copy now holds the name: looked at through its own descriptor,
        // without the walk to the name that costs a stick a second request.
        struct stat placed {};
        if (fstat(m_out.Get(), &placed) == 0) {
            result.placed = ToFileStamp(placed);
        }
        return result;
    }

private:
    // FAT and exFAT store no owner, and of the mode only whether a file is
    // read-only; the copy is made writable by its owner, so for a source
    // that is too there is nothing to set, and on a stick each try is a
    // round trip to its driver.
    bool OwnerAndModeGoWithout() const {
        return m_volume &&
               (m_volume->kind == VolumeKind::Fat || m_volume->kind == VolumeKind::ExFat) &&
               (m_source.st_mode & S_IWUSR) != 0;
    }

    UniqueFd m_sourceFolder;
    std::string m_sourceName;
    UniqueFd m_in;
    struct stat m_source {};
    VolumeTraits m_sourceTraits;
    UniqueFd m_toFolder;
    std::string m_toName;
    std::optional<VolumeTraits> m_volume;
    UniqueFd m_out;
    std::string m_copyName;
    struct stat m_copy {};
    CContentFingerprint m_bytes;
    bool m_named = false;
};

// The source opened, checked to be a regular file and claimed; a link at its
// name is refused, never followed.
std::error_code OpenSource(const std::filesystem::path& from, UniqueFd& folder, UniqueFd& in,
                           struct stat& source) {
    std::filesystem::path folderPath = from.parent_path();
    if (folderPath.empty()) {
        folderPath = ".";
    }
    const std::string name = from.filename().native();
    folder.Reset(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        return LastError();
    }
    in.Reset(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.IsOpen()) {
        return errno == ELOOP ? std::make_error_code(std::errc::operation_not_supported)
                              : LastError();
    }
    if (fstat(in.Get(), &source) != 0) {
        return LastError();
    }
    if (!S_ISREG(source.st_mode)) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    // Held until the source is gone, so that a second run meeting the same
    // file (a run that overlaps this one, or finishes a move of a run it
    // takes for killed) leaves it alone.
    if (!ClaimForReading(in.Get())) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    // A run that moved this file holds its claim until the source is gone. One
    // that finished between our open and our claim has left us a file with no
    // name: copying it would put the file in place a second time.
    if (!StillNamed(folder.Get(), name.c_str(), source)) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return {};
}

} // namespace

std::error_code CopyBeside(const std::filesystem::path& from, int toFolder, const char* toName,
                           const VolumeTraits* volume, std::unique_ptr<CUnsettledCopy>& copy) {
    UniqueFd sourceFolder;
    UniqueFd in;
    struct stat source {};
    if (auto ec = OpenSource(from, sourceFolder, in, source)) {
        return ec;
    }
    struct stat existing {};
    if (fstatat(toFolder, toName, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    UniqueFd folder(fcntl(toFolder, F_DUPFD_CLOEXEC, 0));
    if (!folder.IsOpen()) {
        return LastError();
    }
    auto made = std::make_unique<CUnsettledCopyPosix>(std::move(sourceFolder),
                                                      from.filename().native(), std::move(in),
                                                      source, std::move(folder), toName, volume);
    if (auto ec = made->Fill()) {
        return ec;
    }
    copy = std::move(made);
    return {};
}

} // namespace platform
