/*
 * Writes and reads the single fields of a journal record: paths, texts, stamps and fingerprints.
 * Each Append function adds one field to the caller's string without a separator, and its
 * counterpart decodes the field, giving nullopt when it is malformed. Escaping keeps raw tabs and
 * newlines out of the fields, so a reader must split the line with SplitFields first and unescape
 * each field afterwards. Wide text goes through UTF-8 on the way.
 */
#include "journal/JournalText.h"

#include "platform/TextCodec.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

namespace journal {
namespace {

// The whole text must be the number: "12x", an empty field and a value too large for the type are
// all refused.
template <typename Number> bool ParseNumber(std::string_view text, Number& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

namespace {

// The escape letter of a byte that needs one, else 0.
char EscapeOf(char c) {
    switch (c) {
    case '\\':
        return '\\';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\0':
        // This is the digit character, not the value 0, so it does not clash with the "no escape"
        // answer.
        return '0';
    default:
        return 0;
    }
}

} // namespace

// Runs of plain bytes are appended whole: a path is mostly such a run, and
// this is done for two paths of every file a run moves.
void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char escape = EscapeOf(text[i]);
        if (escape == 0) {
            continue;
        }
        out.append(text.data() + start, i - start);
        out.push_back('\\');
        out.push_back(escape);
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text.push_back(field[i]);
            continue;
        }
        if (++i == field.size()) {
            return std::nullopt;
        }
        switch (field[i]) {
        case '\\':
            text.push_back('\\');
            break;
        case 't':
            text.push_back('\t');
            break;
        case 'n':
            text.push_back('\n');
            break;
        case 'r':
            text.push_back('\r');
            break;
        case '0':
            text.push_back('\0');
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

namespace {

bool IsHigh(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// This has to be a template: only then is the branch not chosen left uninstantiated, and its
// return type would not convert to Text.
template <typename Text> std::optional<Text> PathInForm(std::string_view field) {
    if constexpr (std::is_same_v<Text, std::string>) {
        return BytePathOf(field);
    } else {
        return WidePathOf(field);
    }
}

} // namespace

// A POSIX path is already the bytes the codec's escape gives back, so it is
// written as it is.
void AppendPathUnits(std::string& out, std::string_view bytes) {
    AppendEscaped(out, bytes);
}

std::optional<std::string> BytePathOf(std::string_view field) {
    return Unescape(field);
}

// A Windows path is UTF-16 that may hold lone surrogates, which UTF-8 cannot
// carry: each is written as "\u" and its four hex digits.
void AppendPathUnits(std::string& out, std::wstring_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t unit = path[i];
        // A proper pair stays in the current run, and both halves are stepped over so that the low
        // one is not taken for a lone surrogate.
        if (IsHigh(unit) && i + 1 < path.size() && IsLow(path[i + 1])) {
            ++i;
            continue;
        }
        if (!IsHigh(unit) && !IsLow(unit)) {
            continue;
        }
        AppendEscaped(out, platform::WideToUtf8(path.substr(start, i - start)));
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
        out += hex;
        start = i + 1;
    }
    AppendEscaped(out, platform::WideToUtf8(path.substr(start)));
}

std::optional<std::wstring> WidePathOf(std::string_view field) {
    std::wstring path;
    std::size_t start = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            continue;
        }
        if (i + 1 < field.size() && field[i + 1] == 'u') {
            const auto bytes = Unescape(field.substr(start, i - start));
            unsigned unit = 0;
            // The mark takes six bytes, with its digits at i + 2 to i + 5. Comparing ptr with the
            // end refuses fewer than four hex digits.
            if (!bytes || i + 6 > field.size() ||
                std::from_chars(field.data() + i + 2, field.data() + i + 6, unit, 16).ptr !=
                    field.data() + i + 6) {
                return std::nullopt;
            }
            path += platform::Utf8ToWide(*bytes);
            path.push_back(static_cast<wchar_t>(unit));
            start = i + 6;
            // With the loop's own step this lands on i + 6, the first byte after the mark.
            i += 5;
        } else {
            // Stepping over the escaped byte keeps the second backslash of a doubled one from
            // being read as the start of a mark.
            ++i; // an ordinary escape, left to Unescape
        }
    }
    const auto rest = Unescape(field.substr(start));
    if (!rest) {
        return std::nullopt;
    }
    return path + platform::Utf8ToWide(*rest);
}

void AppendPath(std::string& out, platform::NativeView path) {
    AppendPathUnits(out, path);
}

std::optional<platform::NativeText> PathOf(std::string_view field) {
    return PathInForm<platform::NativeText>(field);
}

void AppendText(std::string& out, std::wstring_view text) {
    AppendEscaped(out, platform::WideToUtf8(text));
}

std::optional<std::wstring> TextOf(std::string_view field) {
    const std::optional<std::string> bytes = Unescape(field);
    if (!bytes) {
        return std::nullopt;
    }
    return platform::Utf8ToWide(*bytes, platform::InvalidUtf8::Escape);
}

void AppendStamp(std::string& out, const std::optional<platform::FileStamp>& stamp) {
    // StampOf finds no colon in "-" and gives nullopt, so a missing stamp comes back as missing.
    if (!stamp) {
        out.push_back('-');
        return;
    }
    const auto appendNumber = [&out](auto number) {
        // A 64-bit number needs at most 20 characters. to_chars adds no terminating zero, hence
        // the append up to result.ptr.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        out.append(digits, result.ptr);
    };
    appendNumber(stamp->size);
    out.push_back(':');
    appendNumber(stamp->modified);
    out.push_back(':');
    appendNumber(stamp->identity.volume);
    out.push_back(':');
    appendNumber(stamp->identity.file);
}

// Reads size, modified time, volume and file in that order: "4096:170:5:77" gives size 4096 and
// file 77. The entry kind is not in the field, so it is set to a regular file.
std::optional<platform::FileStamp> StampOf(std::string_view field) {
    platform::FileStamp stamp;
    stamp.kind = platform::EntryKind::RegularFile;
    std::string_view parts[4];
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The fourth part takes all that is left, so a surplus colon ends up in it and makes
        // ParseNumber refuse the stamp.
        const std::size_t end = i == 3 ? field.size() : field.find(':', start);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        parts[i] = field.substr(start, end - start);
        start = end + 1;
    }
    if (!ParseNumber(parts[0], stamp.size) || !ParseNumber(parts[1], stamp.modified) ||
        !ParseNumber(parts[2], stamp.identity.volume) ||
        !ParseNumber(parts[3], stamp.identity.file)) {
        return std::nullopt;
    }
    return stamp;
}

std::optional<std::uint64_t> FingerprintOf(std::string_view field) {
    // An unmarked number is a fingerprint of an earlier kind, taken over other
    // bytes: no file would match it, so it counts as none.
    if (!field.starts_with(kFingerprintMark)) {
        return std::nullopt;
    }
    field.remove_prefix(kFingerprintMark.size());
    std::uint64_t value = 0;
    if (!ParseNumber(field, value)) {
        return std::nullopt;
    }
    return value;
}

// The views point into line, so its bytes must outlive them. Empty fields are kept: a tab at the
// end gives one more, empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find('\t', start);
        // For the last field end is npos, and the huge count that results is cut by substr to what
        // remains.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

} // namespace journal
