#include "tags/CId3v1Tag.h"
#include "tags/LegacyTextUnits.h"
#include "tests/tags/fuzz/FuzzFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The legacy text decoder that works from tables must give what the
// platform's converter gives, for any bytes.
void CheckTableDecoding(std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> text = bytes.first(std::min<std::size_t>(bytes.size(), 64));
    for (platform::LegacyEncoding encoding :
         {platform::LegacyEncoding::Gb18030, platform::LegacyEncoding::Big5,
          platform::LegacyEncoding::ShiftJis, platform::LegacyEncoding::Windows1252}) {
        const std::optional<std::wstring> byTables = tags::DecodeByTables(encoding, text);
        if (byTables &&
            *byTables !=
                platform::DecodeSystemCodePage(
                    std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                    encoding)) {
            std::abort();
        }
    }
}

} // namespace

// Reads the input as a whole file, once from memory and once from disk, and
// requires both ways to agree field by field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckTableDecoding(bytes);
    CId3v1Tag fromMemory;
    const int memoryResult = fromMemory.ReadBuffer(bytes);
    CId3v1Tag fromFile;
    const int fileResult = fromFile.Read(fuzzfile::WriteInput(bytes));
    if (memoryResult != fileResult || fromMemory.GetTitle() != fromFile.GetTitle() ||
        fromMemory.GetArtist() != fromFile.GetArtist() ||
        fromMemory.GetAlbum() != fromFile.GetAlbum() ||
        fromMemory.GetComment() != fromFile.GetComment() ||
        fromMemory.GetYear() != fromFile.GetYear() ||
        fromMemory.LegacyEncoding() != fromFile.LegacyEncoding()) {
        std::abort();
    }
    return 0;
}
