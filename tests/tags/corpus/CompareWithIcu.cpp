// Measures our legacy encoding detection against ICU's charset detector on
// the song corpus, and prints the share of files each gets right, row by row
// of the corpus and in total per encoding.
//
// Ours: the file is read by our tag readers with nothing set. ICU: the legacy
// fields of the tag, joined by spaces, go to ucsdet; each field is decoded
// with the charset it names. A file is right when all three fields give
// their text exactly. Characters cut in two at the end of an ID3v1 field are
// forgiven ICU as they are us.
//
// Run by hand: build/tests/tags/tags_detector_comparison
#include "platform/TextCodec.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"
#include "tags/Id3Text.h"
#include "tests/tags/Id3Bytes.h"
#include "tests/tags/corpus/LegacyCorpus.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

namespace {

using corpus::Case;

bool OursRight(const Case& c) {
    const auto bytes = id3bytes::AsSpan(c.file);
    std::array<std::wstring, corpus::kFields> fields;
    if (c.tag == corpus::TagKind::Id3v1) {
        CId3v1Tag tag;
        tag.ReadBuffer(bytes);
        fields = {tag.GetTitle(), tag.GetArtist(), tag.GetAlbum()};
    } else {
        CId3v2Tag tag;
        tag.ReadBuffer(bytes);
        fields = {tag.GetTitle(), tag.GetArtist(), tag.GetAlbum()};
    }
    return fields == c.expected;
}

// The charset ICU names for the joined fields; empty when it names none.
std::string IcuCharset(const Case& c) {
    std::string joined;
    for (const std::string& field : c.stored) {
        if (!field.empty()) {
            joined += (joined.empty() ? "" : " ") + field;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                        ucsdet_close);
    ucsdet_setText(detector.get(), joined.data(), static_cast<int32_t>(joined.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr) {
        return {};
    }
    const char* name = ucsdet_getName(match, &status);
    return U_SUCCESS(status) && name != nullptr ? name : "";
}

std::wstring IcuDecode(const std::string& bytes, const std::string& charset, bool cut) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(charset.c_str(), &status), ucnv_close);
    if (U_FAILURE(status)) {
        return L"\uFFFD";
    }
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    const int32_t length =
        ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return L"\uFFFD";
    }
    units.resize(static_cast<std::size_t>(length));
    std::wstring text = platform::Utf16ToWide(units);
    while (cut && !text.empty() && (text.back() == L'\uFFFD' || text.back() == 0x1A)) {
        text.pop_back();
    }
    return tags::TrimTagSpace(text);
}

bool IcuRight(const Case& c) {
    const std::string charset = IcuCharset(c);
    if (charset.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < corpus::kFields; ++i) {
        if (IcuDecode(c.stored[i], charset, c.cut[i]) != c.expected[i]) {
            return false;
        }
    }
    return true;
}

struct Tally {
    std::size_t cases = 0;
    std::size_t ours = 0;
    std::size_t icu = 0;
    void Add(const Tally& other) {
        cases += other.cases;
        ours += other.ours;
        icu += other.icu;
    }
};

double Percent(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void PrintLine(const std::string& name, const Tally& tally) {
    std::printf("| %-58s | %5zu | %6.1f%% | %6.1f%% |\n", name.c_str(), tally.cases,
                Percent(tally.ours, tally.cases), Percent(tally.icu, tally.cases));
}

} // namespace

int main() {
    unsetenv("TUNEBRISK_CODEPAGE");
    std::printf("| %-58s | %5s | %7s | %7s |\n", "row", "files", "ours", "ICU");
    std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(7, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str());
    std::map<std::string, Tally> byWriting;
    Tally total;
    for (const corpus::Row& row : corpus::Rows()) {
        Tally tally;
        for (const Case& c : corpus::CasesOf(row)) {
            ++tally.cases;
            tally.ours += OursRight(c) ? 1 : 0;
            tally.icu += IcuRight(c) ? 1 : 0;
        }
        PrintLine(row.Name(), tally);
        byWriting[std::string(corpus::WritingName(row.writing))].Add(tally);
        total.Add(tally);
    }
    std::printf("\n");
    for (const auto& [writing, tally] : byWriting) {
        PrintLine("all text in " + writing, tally);
    }
    PrintLine("all files", total);
    return 0;
}
