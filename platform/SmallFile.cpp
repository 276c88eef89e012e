/*
 * Loads a whole file into memory within a size limit, and separately reduces bytes to a short text
 * for comparing contents.
 */
#include "platform/SmallFile.h"

#include "platform/CReadOnlyFile.h"

#include <cstdint>
#include <cstdio>
#include <span>

namespace smallfile {

std::optional<std::string> Read(const std::filesystem::path& path) {
    platform::CReadOnlyFile file;
    if (!file.Open(path)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = file.Size();
    // Checked before the buffer is allocated; a file of exactly kLargest bytes still passes.
    if (!size || *size > kLargest) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got =
            file.ReadAt(done, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()) + done,
                                        bytes.size() - done));
        // Zero bytes before the reported size means the file ended early; without this test the
        // loop would never finish.
        if (!got || *got == 0) {
            return std::nullopt;
        }
        done += *got;
    }
    return bytes;
}

std::string Digest(std::string_view bytes) {
    // FNV-1a: the digest only has to tell this run's bytes from others.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        // Where char is signed, byte 0xE9 would otherwise extend to 0xFFFFFFFFFFFFFFE9 and change
        // the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

} // namespace smallfile
