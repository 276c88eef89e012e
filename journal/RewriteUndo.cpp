#include "journal/RewriteUndo.h"

#include "platform/FileOverwrite.h"
#include "platform/FileStamp.h"
#include "platform/SmallFile.h"

namespace fs = std::filesystem;

namespace rewriteundo {

Decision Examine(const JournalEntry& entry) {
    if (entry.state == ActionState::Failed) {
        return Decision::Nothing;
    }
    const fs::path path(entry.path);
    const std::optional<std::string> bytes = smallfile::Read(path);
    const auto stamp = platform::StampOf(path);
    if (!bytes || !stamp || stamp->kind != platform::EntryKind::RegularFile) {
        return Decision::Gone;
    }
    if (*bytes == entry.oldBytes) {
        return Decision::Nothing;
    }
    if (entry.state == ActionState::Done) {
        // Confirmed: the file must still be exactly what the run wrote.
        const bool same = entry.placed && stamp->size == entry.placed->size &&
                          stamp->modified == entry.placed->modified &&
                          stamp->identity == entry.placed->identity &&
                          smallfile::Digest(*bytes) == entry.newDigest;
        return same ? Decision::Restore : Decision::Changed;
    }
    // Cut off while writing: the same file, holding the new bytes or a part
    // of them, is the run's own doing.
    return entry.before && stamp->identity == entry.before->identity ? Decision::Restore
                                                                     : Decision::Changed;
}

std::error_code Restore(const JournalEntry& entry) {
    return platform::OverwriteFile(fs::path(entry.path), entry.oldBytes,
                                   entry.before ? std::optional(entry.before->modified)
                                                : std::nullopt);
}

} // namespace rewriteundo
