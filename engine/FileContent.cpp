/*
 * Answers whether two files hold the same bytes, and condenses one file's size and ends into a
 * fingerprint. SameFileContent reads both files whole in step; IsCopyOf puts cheap stamp checks in
 * front of it, so that unlike files are rarely read.
 */
#include "engine/FileContent.h"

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
    // Two empty files pass here, skip the loop and count as the same content.
    if (!size || size != second.Size()) {
        return false;
    }
    std::array<std::uint8_t, 1 << 16> left{};
    std::array<std::uint8_t, 1 << 16> right{};
    for (std::uint64_t offset = 0; offset < *size;) {
        const auto got = first.ReadAt(offset, left);
        const auto other = second.ReadAt(offset, right);
        // Both reads must return the same count, or the buffers would no longer stand at the same
        // offset. A read of 0 before the known size, as when a file shrinks meanwhile, ends the
        // comparison; otherwise offset would never advance.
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
    // The first and the last 64 KiB, read as one stream when they overlap.
    constexpr std::uint64_t kEnd = platform::CContentFingerprint::kEndBytes;
    platform::CContentFingerprint fingerprint;
    std::array<std::uint8_t, 1 << 16> buffer{};
    const auto feed = [&](std::uint64_t offset, std::uint64_t length) {
        while (length > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
            const auto got = file.ReadAt(offset, std::span(buffer.data(), want));
            if (!got || *got == 0) {
                return false;
            }
            fingerprint.Add(buffer.data(), *got);
            offset += *got;
            length -= *got;
        }
        return true;
    };
    bool read = false;
    // With 64 KiB ends, a 100 KiB file is read whole; one of 200 KiB gives its first 64, a skip of
    // 72 and its last 64 from offset 136 KiB. The middle is never read, so equal fingerprints do
    // not prove equal content.
    if (*size <= 2 * kEnd) {
        read = feed(0, *size);
    } else if (feed(0, kEnd)) {
        fingerprint.Skip(*size - 2 * kEnd);
        read = feed(*size - kEnd, kEnd);
    }
    if (!read) {
        return std::nullopt;
    }
    return fingerprint.Value();
}

bool IsCopyOf(const std::filesystem::path& copy, const std::filesystem::path& original) {
    const auto a = platform::StampOf(copy);
    const auto b = platform::StampOf(original);
    // The order matters: a and b are tested before they are dereferenced, and the full read comes
    // last.
    return a && b && a->kind == platform::EntryKind::RegularFile &&
           b->kind == platform::EntryKind::RegularFile && a->identity != b->identity &&
           a->size == b->size && a->modified == b->modified && SameFileContent(copy, original);
}
