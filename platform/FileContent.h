#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// True only when both files could be read to their ends and hold the same
// bytes.
bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);

// A fingerprint of a file's bytes that is quick to take however long the
// file is (platform/ContentFingerprint.h): a hash of its size and of the
// bytes at either end. Two
// files of equal fingerprints are the same file for an undo that cannot go
// by the file's identity (a volume that came back under another device
// number, FAT and exFAT whose file numbers hold only while mounted). Nothing
// when the file cannot be read.
std::optional<std::uint64_t> ContentFingerprint(const std::filesystem::path& file);

// True when copy is another file than original (not one file under two
// names) of the same size and modification time and the same bytes: what a
// move across volumes leaves when it is cut off before the source goes.
bool IsCopyOf(const std::filesystem::path& copy, const std::filesystem::path& original);
