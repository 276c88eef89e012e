#pragma once

#include "platform/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {

// A move across volumes that has made its copy beside the destination, under
// a private name, and has not yet happened: the destination's name is not
// taken and the source is whole. Settling it does what the rest of such a
// move does (CFolder::MoveInto): the copy is put on disk and checked, takes
// its name without replace, its folder is put on disk, and only then is the
// source checked and removed.
//
// Every flush of a volume costs a round trip to its device or its driver,
// and on some drivers it puts the whole volume on disk, so that two flushes
// a song were most of the time of a sort onto a stick. Settled together,
// a batch of copies needs one flush for all of their bytes and one for all
// of their names, and a source still goes only once its copy is on disk
// under its final name.
//
// Dropped unsettled, the private copy goes and the source stays, as after a
// move that failed. A run killed meanwhile leaves the private copy, which a
// later run removes (CFolder::RemoveAbandonedCopies), and the source.
class CUnsettledCopy {
public:
    struct Result {
        // Clear when the file now stands at its destination and its source
        // is gone; otherwise the copy is gone and the source stays.
        std::error_code error;
        // The file at its destination, as the move saw it.
        std::optional<FileStamp> placed;
        // The fingerprint of the bytes copied (ContentFingerprint.h).
        std::optional<std::uint64_t> fingerprint;
    };

    // A copy waiting to be settled, and a number that is the same for all
    // copies into one folder and differs between folders.
    struct Waiting {
        std::unique_ptr<CUnsettledCopy> copy;
        std::size_t folder = 0;
    };

    CUnsettledCopy() = default;
    virtual ~CUnsettledCopy();
    CUnsettledCopy(const CUnsettledCopy&) = delete;
    CUnsettledCopy& operator=(const CUnsettledCopy&) = delete;

    // The bytes the copy holds.
    virtual std::uint64_t Size() const = 0;

    // Settles the copies; one result each, in the order given. A copy that
    // fails a step drops out of the later steps, the others go on.
    static std::vector<Result> SettleAll(std::vector<Waiting> waiting);

protected:
    // The copy's bytes on disk, then the check that the copy and the source
    // are as long as the source was and the source unchanged.
    virtual std::error_code PutOnDisk() = 0;
    // The copy renamed to the destination's name, never replacing anything.
    virtual std::error_code TakeName() = 0;
    // The destination folder, and so the new name, put on disk.
    virtual void SyncFolder() = 0;
    // The source checked to be the file copied, unchanged, and removed; when
    // it cannot go, the copy is taken back from its name.
    virtual Result RetireSource() = 0;
};

} // namespace platform
