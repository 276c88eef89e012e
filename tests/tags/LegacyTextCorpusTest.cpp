#include "platform/LegacyCodePage.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"
#include "tags/Id3Text.h"
#include "tests/tags/Id3Bytes.h"
#include "tests/tags/corpus/LegacyCorpus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>

// Every file of the corpus, read with no encoding set, must give its text.
namespace {

using corpus::Case;
using corpus::Row;
using corpus::Writing;

// Detection is what users get when they set nothing.
const bool kDetecting = unsetenv("TUNEBRISK_CODEPAGE") == 0;

std::array<std::wstring, corpus::kFields> ReadFields(const Case& c) {
    const auto bytes = id3bytes::AsSpan(c.file);
    if (c.tag == corpus::TagKind::Id3v1) {
        CId3v1Tag tag;
        return tag.ReadBuffer(bytes) == 2
                   ? std::array<std::wstring, 3>{tag.GetTitle(), tag.GetArtist(), tag.GetAlbum()}
                   : std::array<std::wstring, 3>{};
    }
    CId3v2Tag tag;
    return tag.ReadBuffer(bytes) == 2
               ? std::array<std::wstring, 3>{tag.GetTitle(), tag.GetArtist(), tag.GetAlbum()}
               : std::array<std::wstring, 3>{};
}

// What reading every legacy field as GB18030, as Tunebrisk did before it
// detected encodings, gave.
bool RightWithGb18030(const Case& c) {
    for (std::size_t i = 0; i < corpus::kFields; ++i) {
        const std::wstring text = tags::TrimTagSpace(
            platform::DecodeLegacyText(c.stored[i], platform::LegacyEncoding::Gb18030));
        if (text != c.expected[i]) {
            return false;
        }
    }
    return true;
}

// True when every stored field is also well-formed GBK: the hard cases of
// Big5 and Latin-1 text.
bool AlsoValidGbk(const Case& c) {
    return std::all_of(c.stored.begin(), c.stored.end(), [](const std::string& bytes) {
        return platform::DecodeLegacyText(bytes, platform::LegacyEncoding::Gb18030)
                   .find(L'\uFFFD') == std::wstring::npos;
    });
}

bool MustBeExact(Writing writing) {
    return writing == Writing::Ascii || writing == Writing::Utf8 || writing == Writing::Windows1252;
}

class LegacyTextCorpusTest : public ::testing::TestWithParam<Row> {};

TEST_P(LegacyTextCorpusTest, EveryFileDecodesToItsText) {
    ASSERT_TRUE(kDetecting);
    const std::vector<Case> cases = corpus::CasesOf(GetParam());
    ASSERT_FALSE(cases.empty());
    std::size_t right = 0;
    std::size_t hard = 0;
    std::size_t hardRight = 0;
    std::ostringstream wrong;
    for (const Case& c : cases) {
        const bool ok = ReadFields(c) == c.expected;
        right += ok ? 1 : 0;
        if (AlsoValidGbk(c) && c.writing != Writing::Gbk && c.writing != Writing::Ascii) {
            ++hard;
            hardRight += ok ? 1 : 0;
        }
        if (!ok) {
            wrong << "  wrong: " << c.label << '\n';
        }
        // A GBK collection must not get worse than with the old default.
        EXPECT_TRUE(ok || !RightWithGb18030(c)) << c.label << " was right with GB18030";
    }
    std::cout << GetParam().Name() << ": " << right << " of " << cases.size() << " right";
    if (hard > 0) {
        std::cout << "; also valid GBK: " << hardRight << " of " << hard << " right";
    }
    std::cout << '\n' << wrong.str();
    if (MustBeExact(GetParam().writing)) {
        EXPECT_EQ(right, cases.size());
    } else {
        EXPECT_GE(right * 100, cases.size() * 97);
    }
}

std::string RowTestName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char ch : info.param.Name()) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += ch;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LegacyTextCorpusTest, ::testing::ValuesIn(corpus::Rows()),
                         RowTestName);

} // namespace

namespace corpus {
// Names the row in test listings.
[[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) {
    *os << row.Name();
}
} // namespace corpus
