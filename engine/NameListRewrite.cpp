/*
 * Finds the file names in cue sheets and playlists and swaps in the new paths of moved songs. Both
 * entry points split the bytes into line offsets, settle one encoding for the whole list, and pass
 * each name's range to a CRewriter. That decodes the name, asks NewName for its replacement,
 * encodes the answer and splices it between untouched bytes. Lists in UTF-16 come back with an
 * empty Result.
 */
#include "engine/NameListRewrite.h"

#include "engine/VolumeNameRule.h"
#include "platform/LegacyCodePage.h"
#include "platform/LegacyTextEncoder.h"
#include "tags/LegacyTextDetector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fs = std::filesystem;

namespace namelist {
namespace {

using platform::LegacyEncoding;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// What the detection judges at most: a few lines tell the encoding.
constexpr std::size_t kMostJudgedLines = 8;

// Offsets into the whole buffer rather than copied text, because CRewriter cuts the original bytes
// at these positions.
struct Line {
    std::size_t start;
    std::size_t end; // before the line feed and any carriage return
};

// "a\r\nb" gives {0,1} and {3,4}. A line feed at the very end adds no empty last line, and a
// carriage return without a line feed does not split a line.
std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t feed = bytes.find('\n', start);
        const std::size_t next = feed == std::string_view::npos ? bytes.size() : feed + 1;
        std::size_t end = feed == std::string_view::npos ? bytes.size() : feed;
        if (end > start && bytes[end - 1] == '\r') {
            --end;
        }
        lines.push_back({start, end});
        start = next;
    }
    return lines;
}

bool HasHighByte(std::string_view text) {
    for (char c : text) {
        // char may be signed, in which case a byte such as 0xE9 would be negative and never reach
        // 0x80 without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// The encoding of a list without a byte-order mark, judged by its lines that
// are not plain ASCII. A list that is all ASCII gets the system's encoding
// for any name that is not.
LegacyEncoding DetectEncoding(std::string_view bytes, const std::vector<Line>& lines) {
    std::vector<tags::LegacyPiece> pieces;
    for (const Line& line : lines) {
        const std::string_view text = bytes.substr(line.start, line.end - line.start);
        if (HasHighByte(text)) {
            pieces.push_back(
                {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                 false});
            if (pieces.size() == kMostJudgedLines) {
                break;
            }
        }
    }
    if (pieces.empty()) {
        return platform::SystemLegacyEncoding();
    }
    return tags::DetectLegacyEncoding(pieces);
}

bool IsAbsoluteText(const fs::path& path) {
    return path.is_absolute();
}

bool UsesSlash(const platform::NativeText& text) {
    return text.find(platform::NativeText::value_type('/')) != platform::NativeText::npos;
}

// The new text for a name that pointed at a moved song; nothing when it did
// not. A relative name stays relative to the list's new folder, written with
// the separator the name used.
std::optional<platform::NativeText> NewName(const platform::NativeText& name,
                                            const Context& context) {
    if (name.empty()) {
        return std::nullopt;
    }
    const fs::path given(name);
    const bool absolute = IsAbsoluteText(given);
    // The keys of moves are normalized full paths, so the name has to be brought to that form:
    // "../a.mp3" in a list from /music/old is looked up as /music/a.mp3.
    const fs::path full = (absolute ? given : context.oldFolder / given).lexically_normal();
    const platform::NativeText* destination = nullptr;
    if (const auto moved = context.moves.find(full.native()); moved != context.moves.end()) {
        destination = &moved->second;
    } else if (context.foldedMoves != nullptr) {
        // Tried only after the exact spelling failed, so an exact match wins over one that differs
        // in case.
        const auto folded = context.foldedMoves->find(FoldedPathKey(full.native()));
        if (folded != context.foldedMoves->end()) {
            destination = &folded->second;
        }
    }
    if (destination == nullptr) {
        return std::nullopt;
    }
    if (absolute) {
        return *destination;
    }
    const fs::path relative = fs::path(*destination).lexically_relative(context.newFolder);
    // No relative path exists between different roots, such as two drives; the name then stays as
    // it is and is not counted as unwritable.
    if (relative.empty()) {
        return std::nullopt;
    }
    return UsesSlash(name) ? relative.generic_string<platform::NativeText::value_type>()
                           : relative.native();
}

// Builds the new content in one forward pass: m_copied marks how far the original has been carried
// into m_out. Calls to Replace must therefore come in ascending order without overlap. The bytes
// and the context are only referred to and must outlive the rewriter.
class CRewriter {
public:
    CRewriter(std::string_view bytes, LegacyEncoding encoding, const Context& context)
        : m_bytes(bytes), m_encoding(encoding), m_context(context) {}

    // Replaces the name at [start, end) when it names a moved song; quote
    // tells the caller to put the new name in quotes (it holds a space).
    bool Replace(std::size_t start, std::size_t end, bool mayQuote) {
        const std::string_view old = m_bytes.substr(start, end - start);
        const std::wstring wide = platform::DecodeLegacyText(old, m_encoding);
        const auto renamed = NewName(platform::WideToNative(wide), m_context);
        if (!renamed) {
            return false;
        }
        std::optional<std::string> encoded =
            platform::EncodeLegacyText(platform::NativeToWide(*renamed), m_encoding);
        if (!encoded) {
            // m_copied stays put, so the old name is carried over with the next stretch copied.
            ++m_result.unwritable;
            return false;
        }
        if (mayQuote && encoded->find_first_of(" \t") != std::string::npos) {
            *encoded = '"' + *encoded + '"';
        }
        // For FILE "a.mp3" MP3 the range is [6,11): the six bytes up to the opening quote are
        // copied, the new name follows, and the closing quote and the rest wait for the next call
        // or Finish.
        m_out.append(m_bytes.substr(m_copied, start - m_copied));
        m_out += *encoded;
        m_copied = end;
        // A song that moved along with its list can keep the same relative name; such a
        // replacement alone does not make the list count as changed.
        m_changed = m_changed || *encoded != old;
        return true;
    }

    // Call once, after the last Replace, since it appends the tail and moves m_out away. Without a
    // change bytes stays empty, but the unwritable count is still reported.
    Result Finish() {
        if (m_changed) {
            m_out.append(m_bytes.substr(m_copied));
            m_result.bytes = std::move(m_out);
        }
        return m_result;
    }

private:
    std::string_view m_bytes;
    LegacyEncoding m_encoding;
    const Context& m_context;
    std::string m_out;
    std::size_t m_copied = 0;
    bool m_changed = false;
    Result m_result;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Matches in either case and needs a blank after the word, so "file x" passes and "FILENAME x"
// does not.
bool StartsWithFileCommand(std::string_view text) {
    if (text.size() < 5) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const char upper =
            static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
        if (upper != "FILE"[i]) {
            return false;
        }
    }
    return IsBlank(text[4]);
}

std::size_t SkipBlanks(std::string_view bytes, std::size_t at, std::size_t end) {
    while (at < end && IsBlank(bytes[at])) {
        ++at;
    }
    return at;
}

// Where the text proper starts: after a UTF-8 byte-order mark.
std::size_t BodyStart(std::string_view bytes) {
    return bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
}

// Text in UTF-16 is not rewritten: its names would have to be found unit by
// unit, and such lists are rare.
bool IsUtf16(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

} // namespace

Result RewriteCueSheet(std::string_view bytes, const Context& context) {
    if (IsUtf16(bytes)) {
        return {};
    }
    const std::size_t body = BodyStart(bytes);
    const std::vector<Line> lines = SplitLines(bytes);
    const LegacyEncoding encoding = body > 0 ? LegacyEncoding::Utf8 : DetectEncoding(bytes, lines);
    CRewriter rewriter(bytes, encoding, context);
    for (Line line : lines) {
        // The byte-order mark belongs to the first line's range; without this step it would hide a
        // FILE command there. Later lines already start beyond it.
        line.start = std::max(line.start, body);
        std::size_t at = SkipBlanks(bytes, line.start, line.end);
        if (!StartsWithFileCommand(bytes.substr(at, line.end - at))) {
            continue;
        }
        at = SkipBlanks(bytes, at + 4, line.end);
        if (at < line.end && bytes[at] == '"') {
            const std::size_t close = bytes.find('"', at + 1);
            // The search runs over the whole buffer, so a quote found on a later line is refused
            // and the unclosed name is left alone.
            if (close != std::string_view::npos && close < line.end) {
                rewriter.Replace(at + 1, close, false);
            }
            continue;
        }
        // An unquoted name ends at the first blank, which keeps a type word such as MP3 out of it.
        // For the same reason Replace may add quotes here: a new name with a space would otherwise
        // be cut short when read back.
        std::size_t stop = at;
        while (stop < line.end && !IsBlank(bytes[stop])) {
            ++stop;
        }
        rewriter.Replace(at, stop, true);
    }
    return rewriter.Finish();
}

Result RewritePlaylist(std::string_view bytes, bool utf8, const Context& context) {
    if (IsUtf16(bytes)) {
        return {};
    }
    const std::size_t body = BodyStart(bytes);
    const std::vector<Line> lines = SplitLines(bytes);
    const LegacyEncoding encoding =
        utf8 || body > 0 ? LegacyEncoding::Utf8 : DetectEncoding(bytes, lines);
    CRewriter rewriter(bytes, encoding, context);
    for (Line line : lines) {
        line.start = std::max(line.start, body);
        const std::string_view text = bytes.substr(line.start, line.end - line.start);
        if (text.empty() || text.front() == '#' || text.find("://") != std::string_view::npos) {
            continue;
        }
        // The whole line is the name, blanks included, so spaces need no quotes.
        rewriter.Replace(line.start, line.end, false);
    }
    return rewriter.Finish();
}

// Keys in foldedMoves must be made with this function, as NewName folds the path it looks up the
// same way.
std::wstring FoldedPathKey(const platform::NativeText& path) {
    return CaseKey(path);
}

} // namespace namelist
