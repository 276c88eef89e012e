#include "engine/FileContent.h"

#include "platform/CReadOnlyFile.h"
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
    if (!size || size != second.Size()) {
        return false;
    }
    std::array<std::uint8_t, 1 << 16> left{};
    std::array<std::uint8_t, 1 << 16> right{};
    for (std::uint64_t offset = 0; offset < *size;) {
        const auto got = first.ReadAt(offset, left);
        const auto other = second.ReadAt(offset, right);
        if (!got || !other || *got != *other || *got == 0 ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(*got),
                        right.begin())) {
            return false;
        }
        offset += *got;
    }
    return true;
}

namespace {

constexpr std::uint64_t kEndBytes = 64 * 1024;

// FNV-1a over 64-bit words, then the tail bytes: quick, and more than good
// enough to tell apart the files one run moved.
class CHash {
public:
    void Add(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                word |= static_cast<std::uint64_t>(data[i + k]) << (8 * k);
            }
            Mix(word);
        }
        for (; i < size; ++i) {
            Mix(data[i]);
        }
    }
    void Mix(std::uint64_t value) {
        m_value ^= value;
        m_value *= 0x100000001b3ULL;
        m_value ^= m_value >> 29;
    }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

bool AddRange(platform::CReadOnlyFile& file, std::uint64_t offset, std::uint64_t length,
              CHash& hash) {
    std::array<std::uint8_t, 1 << 16> buffer{};
    while (length > 0) {
        const auto got = file.ReadAt(
            offset, std::span(buffer.data(), static_cast<std::size_t>(
                                                 std::min<std::uint64_t>(length, buffer.size()))));
        if (!got || *got == 0) {
            return false;
        }
        hash.Add(buffer.data(), *got);
        offset += *got;
        length -= *got;
    }
    return true;
}

} // namespace

std::optional<std::uint64_t> ContentFingerprint(const std::filesystem::path& path) {
    platform::CReadOnlyFile file;
    if (!file.Open(path)) {
        return std::nullopt;
    }
    const auto size = file.Size();
    if (!size) {
        return std::nullopt;
    }
    CHash hash;
    hash.Mix(*size);
    const std::uint64_t head = std::min(*size, kEndBytes);
    const std::uint64_t tail = std::min(*size, kEndBytes);
    if (!AddRange(file, 0, head, hash) || !AddRange(file, *size - tail, tail, hash)) {
        return std::nullopt;
    }
    return hash.Value();
}

bool IsCopyOf(const std::filesystem::path& copy, const std::filesystem::path& original) {
    const auto a = platform::StampOf(copy);
    const auto b = platform::StampOf(original);
    return a && b && a->kind == platform::EntryKind::RegularFile &&
           b->kind == platform::EntryKind::RegularFile && a->identity != b->identity &&
           a->size == b->size && a->modified == b->modified && SameFileContent(copy, original);
}
