#include "tags/CId3v2Tag.h"
#include "tests/tags/fuzz/FuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Reads the input as a whole file, once from memory and once from disk through
// the windowed file reader, and requires both ways to agree field by field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CId3v2Tag fromMemory;
    const int memoryResult = fromMemory.ReadBuffer(bytes);
    CId3v2Tag fromFile;
    const int fileResult = fromFile.Read(fuzzfile::WriteInput(bytes));
    if (memoryResult != fileResult || fromMemory.GetTitle() != fromFile.GetTitle() ||
        fromMemory.GetArtist() != fromFile.GetArtist() ||
        fromMemory.GetAlbum() != fromFile.GetAlbum() ||
        fromMemory.GetComment() != fromFile.GetComment() ||
        fromMemory.GetYear() != fromFile.GetYear() ||
        fromMemory.GetFrameText(L"TDRC") != fromFile.GetFrameText(L"TDRC") ||
        fromMemory.LegacyEncoding() != fromFile.LegacyEncoding()) {
        std::abort();
    }
    return 0;
}
