/*
 * Compares files by content and takes quick fingerprints of them, reading through CReadOnlyFile.
 * IsCopyOf puts the cheap stamp checks ahead of SameFileContent, which reads both files block by
 * block; a file that cannot be read counts as different or gives no fingerprint.
 */
#include "platform/FileContent.h"

#include "platform/CReadOnlyFile.h"
#include "platform/ContentFingerprint.h"
#include "platform/FileStamp.h"

#include <algorithm>
#include <array>
#include <cstdint>

bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b) {
    platform::CReadOnlyFile first;
    platform::CReadOnlyFile second;
    if (!first.Open(a) || !second.Open(b)) {
        return false;
    }
    const auto size = first.Size();
    // The first test is needed because two missing sizes would compare equal.
    if (!size || size != second.Size()) {
        return false;
    }
    // Only the bytes a read delivered are compared, so neither is cleared.
    std::array<std::uint8_t, 1 << 16> left;
    std::array<std::uint8_t, 1 << 16> right;
    for (std::uint64_t offset = 0; offset < *size;) {
        const auto got = first.ReadAt(offset, left);
        const auto other = second.ReadAt(offset, right);
        // A read of 0 bytes before the size is reached means the file shrank; accepting it would
        // loop forever, as the offset would not advance.
        if (!got || !other || *got != *other || *got == 0 ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(*got),
                        right.begin())) {
            return false;
        }
        offset += *got;
    }
    return true;
}

std::optional<std::uint64_t> ContentFingerprint(const std::filesystem::path& path) {
    platform::CReadOnlyFile file;
    if (!file.Open(path)) {
        return std::nullopt;
    }
    const auto size = file.Size();
    if (!size) {
        return std::nullopt;
    }
    std::array<std::uint8_t, platform::CContentFingerprint::kEndBytes> buffer;
    // The spans handed back all point into the one buffer, so each is valid only until the next
    // call. A failed read gives an empty span.
    return platform::FingerprintOfEnds(
        *size, [&](std::uint64_t offset, std::uint64_t length) -> std::span<const std::uint8_t> {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
            const auto got = file.ReadAt(offset, std::span(buffer.data(), want));
            return std::span<const std::uint8_t>(buffer.data(), got.value_or(0));
        });
}

bool IsCopyOf(const std::filesystem::path& copy, const std::filesystem::path& original) {
    const auto a = platform::StampOf(copy);
    const auto b = platform::StampOf(original);
    // Evaluated left to right, so the bytes are read only when kind, identity, size and time
    // already fit.
    return a && b && a->kind == platform::EntryKind::RegularFile &&
           b->kind == platform::EntryKind::RegularFile && a->identity != b->identity &&
           a->size == b->size && a->modified == b->modified && SameFileContent(copy, original);
}
