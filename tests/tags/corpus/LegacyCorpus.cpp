/*
 * Turns the corpus songs into complete in-memory test files with a known right answer for each
 * field. Rows() lists the combinations of group, encoding, tag kind and text set, and CasesOf()
 * builds the cases of one such row. For each song, Fill() converts the UTF-8 text through
 * Encode(), works out the text a reader should report, and joins the tag to filler audio. A text
 * that cannot be encoded travels back as nullopt, then as false, and its song is skipped rather
 * than stored with substitutes. No mutable state is shared, so the calls may come in any order.
 */
#include "tests/tags/corpus/LegacyCorpus.h"

#include "platform/TextCodec.h"
#include "tags/Id3Text.h"
#include "tests/tags/Id3Bytes.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace corpus {
namespace {

using namespace id3bytes;

constexpr std::size_t kV1Width = 30;
// One repeated byte, so neither an "ID3" nor a "TAG" marker can turn up inside the filler.
const std::string kAudio(256, '\x55');

constexpr Writing kChineseSimplified[] = {Writing::Gbk, Writing::Utf8};
constexpr Writing kChineseTraditional[] = {Writing::Big5, Writing::Utf8, Writing::Gbk};
constexpr Writing kJapanese[] = {Writing::ShiftJis, Writing::Utf8, Writing::Gbk};
constexpr Writing kWestern[] = {Writing::Windows1252, Writing::Utf8};
constexpr Writing kCyrillic[] = {Writing::Utf8};
constexpr Writing kAscii[] = {Writing::Ascii};

const char* IconvName(Writing writing) {
    switch (writing) {
    case Writing::Gbk:
        return "CP936";
    case Writing::Big5:
        return "CP950";
    case Writing::ShiftJis:
        return "CP932";
    case Writing::Windows1252:
        return "CP1252";
    default:
        return nullptr;
    }
}

std::optional<std::string> Iconv(std::string_view utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // The code pages used here take at most two bytes a character, so this buffer cannot run out.
    // Empty input gives an empty string, not nullopt.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // These encodings keep no shift state, so a single call finishes the conversion. The
    // descriptor is closed before the result is tested, so both returns below have released it.
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || result > 0) {
        // Failed, or replaced a character it could not encode.
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

// The length of the UTF-8 character that starts with this byte.
std::size_t Utf8Length(unsigned char lead) {
    // Meaningful only at the start of a character. 0xC3, which starts "é", gives 2, and 0xE6,
    // which starts "春", gives 3.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The part of the text whose characters fit whole into an ID3v1 field.
std::string FittingPrefix(std::string_view utf8, Writing writing) {
    std::size_t fits = 0;
    for (std::size_t end = 0; end < utf8.size();) {
        end += Utf8Length(static_cast<unsigned char>(utf8[end]));
        // The whole prefix is encoded again each time, so the limit applies to bytes of the target
        // encoding. "10ナンバーズ・からっと" in UTF-8 reaches 29 bytes after 11 characters and 32 after the
        // twelfth, so the loop stops with fits at 29.
        const std::optional<std::string> encoded = Encode(utf8.substr(0, end), writing);
        if (!encoded || encoded->size() > kV1Width) {
            break;
        }
        fits = end;
    }
    return std::string(utf8.substr(0, fits));
}

std::wstring Expected(std::string_view utf8) {
    return tags::TrimTagSpace(platform::Utf8ToWide(utf8));
}

// The leading zero is the frame's encoding byte. An empty text gives no frame at all, so a
// title-only case holds just TIT2 and TYER.
std::string TextFrame(std::string_view id, const std::string& bytes) {
    return bytes.empty() ? std::string() : Frame23(id, std::string(1, '\0') + bytes);
}

// Fills a case from the song's text, or returns false when the row's
// encoding cannot hold it.
bool Fill(Case& c, const Song& song) {
    const std::array<std::string_view, kFields> texts = {song.title, song.artist, song.album};
    std::array<std::string, kFields> encoded;
    // All three texts are encoded before the case is touched, so one that fails rejects the song
    // without leaving stored bytes behind.
    for (std::size_t i = 0; i < kFields; ++i) {
        const std::optional<std::string> bytes = Encode(texts[i], c.writing);
        if (!bytes) {
            return false;
        }
        encoded[i] = *bytes;
    }
    c.label = std::string(song.title) + " / " + std::string(song.artist);
    for (std::size_t i = 0; i < kFields; ++i) {
        if (c.tag == TagKind::Id3v2) {
            c.stored[i] = encoded[i];
            c.expected[i] = Expected(texts[i]);
        } else {
            // Cutting by bytes can split the last character: the stored field keeps its stray
            // part, while the expected text leaves that character out.
            c.stored[i] = encoded[i].substr(0, kV1Width);
            // A field of exactly 30 bytes is flagged too, though nothing was lost, because its
            // bytes alone look the same as those of a longer text cut there.
            c.cut[i] = encoded[i].size() >= kV1Width;
            c.expected[i] = Expected(FittingPrefix(texts[i], c.writing));
        }
    }
    // An ID3v2 tag goes before the audio and an ID3v1 tag after it, where readers look for them.
    if (c.tag == TagKind::Id3v2) {
        c.file = Tag(3, TextFrame("TIT2", c.stored[0]) + TextFrame("TPE1", c.stored[1]) +
                            TextFrame("TALB", c.stored[2]) + TextFrame("TYER", "2004")) +
                 kAudio;
    } else {
        c.file = kAudio + V1Block(c.stored[0], c.stored[1], c.stored[2], "2004");
    }
    return true;
}

} // namespace

std::string_view WritingName(Writing writing) {
    switch (writing) {
    case Writing::Ascii:
        return "ASCII";
    case Writing::Utf8:
        return "UTF-8";
    case Writing::Gbk:
        return "GBK";
    case Writing::Big5:
        return "Big5";
    case Writing::ShiftJis:
        return "Shift_JIS";
    case Writing::Windows1252:
        break;
    }
    return "Windows-1252";
}

std::span<const Writing> WritingsOf(Group group) {
    switch (group) {
    case Group::SimplifiedChinese:
        return kChineseSimplified;
    case Group::TraditionalChinese:
        return kChineseTraditional;
    case Group::Japanese:
        return kJapanese;
    case Group::WesternEuropean:
        return kWestern;
    case Group::Cyrillic:
        return kCyrillic;
    case Group::Ascii:
        break;
    }
    return kAscii;
}

std::optional<std::string> Encode(std::string_view utf8, Writing writing) {
    if (writing == Writing::Utf8) {
        return std::string(utf8);
    }
    if (writing == Writing::Ascii) {
        for (char ch : utf8) {
            // Without the cast, a signed char would be negative here and never reach 0x80.
            if (static_cast<unsigned char>(ch) >= 0x80) {
                return std::nullopt;
            }
        }
        return std::string(utf8);
    }
    // Ascii and Utf8 have returned by now, so IconvName() has a converter name for each writing
    // left.
    return Iconv(utf8, IconvName(writing));
}

std::string Row::Name() const {
    std::string name = std::string(GroupName(group)) + " in " + std::string(WritingName(writing)) +
                       (tag == TagKind::Id3v1 ? ", ID3v1" : ", ID3v2");
    return titleOnly ? name + ", two-character titles" : name;
}

// The 12 pairs of group and encoding give 24 song rows, one for each tag kind. Where a group has
// two-character titles, a title row follows each of its song rows.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (Group group : kGroups) {
        for (Writing writing : WritingsOf(group)) {
            for (TagKind tag : {TagKind::Id3v1, TagKind::Id3v2}) {
                rows.push_back(Row{group, writing, tag, false});
                if (!TwoCharacterTitles(group).empty()) {
                    rows.push_back(Row{group, writing, tag, true});
                }
            }
        }
    }
    return rows;
}

std::vector<Case> CasesOf(const Row& row) {
    std::vector<Song> songs;
    if (row.titleOnly) {
        for (std::string_view title : TwoCharacterTitles(row.group)) {
            songs.push_back(Song{title, "", ""});
        }
    } else {
        const std::span<const Song> all = Songs(row.group);
        songs.assign(all.begin(), all.end());
    }
    std::vector<Case> cases;
    for (const Song& song : songs) {
        Case c;
        c.group = row.group;
        c.writing = row.writing;
        c.tag = row.tag;
        c.titleOnly = row.titleOnly;
        if (Fill(c, song)) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

} // namespace corpus
