#pragma once

#include "tests/tags/corpus/SongCorpus.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The corpus written out: each song of each group in each encoding that its
// group is found in, stored as an ID3v1 tag and as an ID3v2.3 tag whose text
// frames have encoding 0.
namespace corpus {

// The encodings tag programs wrote legacy text in.
enum class Writing { Ascii, Utf8, Gbk, Big5, ShiftJis, Windows1252 };

std::string_view WritingName(Writing writing);

// The encodings a group's text is found in: its own legacy encodings and
// UTF-8; traditional Chinese and Japanese also in GBK, as written on a
// mainland Chinese system.
std::span<const Writing> WritingsOf(Group group);

// The text in an encoding, by the system's converter (as Windows writes it:
// code pages 936, 950, 932 and 1252); nullopt when a character has no code
// there.
std::optional<std::string> Encode(std::string_view utf8, Writing writing);

enum class TagKind { Id3v1, Id3v2 };

// The three fields a case fills, in this order.
inline constexpr std::size_t kFields = 3;
inline constexpr std::string_view kFieldNames[kFields] = {"title", "artist", "album"};

struct Case {
    Group group{};
    Writing writing{};
    TagKind tag{};
    // A two-character title tagged alone.
    bool titleOnly = false;
    // The song as UTF-8, for messages.
    std::string label;
    // The whole file.
    std::string file;
    // Each field's bytes as stored, and whether the field was cut at its width.
    std::array<std::string, kFields> stored;
    std::array<bool, kFields> cut{};
    // The text each field must give: the whole text, or in an ID3v1 field the
    // characters that fit whole in its 30 bytes, trimmed.
    std::array<std::wstring, kFields> expected;
};

// One row of the accuracy table: a group, an encoding, a tag kind, and
// whether the songs or the two-character titles.
struct Row {
    Group group{};
    Writing writing{};
    TagKind tag{};
    bool titleOnly = false;
    std::string Name() const;
};

std::vector<Row> Rows();
// The cases of a row; songs whose text the row's encoding cannot hold are
// left out.
std::vector<Case> CasesOf(const Row& row);

} // namespace corpus
