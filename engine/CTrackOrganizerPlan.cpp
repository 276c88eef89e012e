#include "engine/CTrackOrganizer.h"
#include "engine/TrackTags.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kLineFeed = u'\n';
// Large enough that reading back costs a handful of system calls per
// thousand paths, small enough to stay out of the way of the tag readers.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

bool IsControlCharacter(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A name starting with "." is hidden on systems that hide such names; a file
// or folder the user cannot see, and that the next run skips, is as good as
// lost.
void MakeVisible(std::wstring& name) {
    if (!name.empty() && name.front() == L'.' && platform::LeadingDotHidesName()) {
        name.front() = L'_';
    }
}

// A tag value comes from outside. Turned into one path component that can
// neither add a folder level nor name the current or the parent folder, it can
// never carry a file out of the target folder. Control characters (a NUL
// would cut the name short, a line feed would split the log line and the
// path list) become "_" too, and so does a leading ".".
std::wstring MakeSafeComponent(std::wstring value) {
    const bool onlyDots = !value.empty() && std::all_of(value.begin(), value.end(),
                                                        [](wchar_t c) { return c == L'.'; });
    for (wchar_t& c : value) {
        if (onlyDots || c == L'/' || c == L'\\' || IsControlCharacter(c)) {
            c = L'_';
        }
    }
    MakeVisible(value);
    return value;
}

// The tag field a placeholder at text[percent] asks for and the number of
// characters it spans, "%" included; a length of 0 means no placeholder.
struct Placeholder {
    std::wstring_view fieldName;
    std::size_t length = 0;
};

Placeholder FindPlaceholder(const std::wstring& text, std::size_t percent) {
    const auto at = [&](std::size_t offset) {
        return percent + offset < text.size() ? text[percent + offset] : L'\0';
    };
    switch (at(1)) {
    case L'T':
        return {L"Title", 6};
    case L'C':
        return {L"Comment", 8};
    case L'Y':
        return {L"Year", 5};
    case L'A':
        if (at(2) == L'l') {
            return {L"Album", 6};
        }
        if (at(2) == L'r') {
            return {L"Artist", 7};
        }
        return {};
    default:
        return {};
    }
}

// Splits the path list file's little-endian UTF-16 stream into lines. A line
// is handed on only when its line feed has been seen, so bytes after the last
// line feed never become a path.
class LineSplitter {
public:
    template <class OnLine> void Feed(std::span<const std::byte> bytes, OnLine&& onLine) {
        std::size_t i = 0;
        if (m_lowByte && !bytes.empty()) {
            Take(Unit(*m_lowByte, bytes[0]), onLine);
            m_lowByte.reset();
            i = 1;
        }
        // Units are written into the line by hand: an append per unit is a
        // call per unit, and the file holds every path of the run. The line
        // grows by exactly its own units, found first, so that a chunk of many
        // short lines is not cleared again for every line.
        const std::size_t whole = i + (bytes.size() - i) / 2 * 2;
        while (i < whole) {
            std::size_t end = i;
            while (end < whole && Unit(bytes[end], bytes[end + 1]) != kLineFeed) {
                end += 2;
            }
            const std::size_t start = m_line.size();
            m_line.resize(start + (end - i) / 2);
            char16_t* at = m_line.data() + start;
            for (; i < end; i += 2) {
                *at++ = Unit(bytes[i], bytes[i + 1]);
            }
            if (end < whole) {
                i = end + 2;
                onLine(m_line);
                m_line.clear();
            }
        }
        if (whole < bytes.size()) {
            m_lowByte = bytes[whole];
        }
    }

private:
    static char16_t Unit(std::byte low, std::byte high) {
        return static_cast<char16_t>(std::to_integer<unsigned>(low) |
                                     (std::to_integer<unsigned>(high) << 8));
    }

    template <class OnLine> void Take(char16_t unit, OnLine& onLine) {
        if (unit == kLineFeed) {
            onLine(m_line);
            m_line.clear();
        } else {
            m_line.push_back(unit);
        }
    }

    std::u16string m_line;
    std::optional<std::byte> m_lowByte;
};

} // namespace

void CTrackOrganizer::BuildTrackList() {
    m_trackList.RemoveAllTracks();
    if (!FlushPathList() || m_pathListFile.Flush() || m_pathListFile.Seek(0)) {
        m_pathListHealthy = false;
        return;
    }
    // Tags are read ahead in parallel; the plans are made here, one after the
    // other in the order of the path list, exactly as without reading ahead.
    const ReadAheadSettings settings = m_readAhead.value_or(ReadAheadSettings::FromEnvironment());
    CTagReadAhead readAhead(settings, m_id3v2First, m_journal != nullptr, m_stopRequested);
    m_sourceLookDepth = 0;
    const auto planNext = [this, &readAhead] {
        const CTagReadAhead::Track track = readAhead.Pop();
        PlanFromTags(track.path, track.wide, track.tags);
    };
    std::vector<std::byte> chunk(kReadChunkBytes);
    LineSplitter splitter;
    const auto onLine = [&](const std::u16string& line) {
        if (!line.empty() && !IsStopRequested()) {
            std::wstring wide = platform::Utf16ToWide(line);
            fs::path path = platform::WideToPath(wide);
            readAhead.Push(std::move(path), std::move(wide));
            if (!readAhead.HasRoom()) {
                planNext();
            }
        }
    };
    while (!IsStopRequested()) {
        std::error_code ec;
        const std::size_t count = m_pathListFile.Read(chunk, ec);
        if (ec) {
            m_pathListHealthy = false;
            break;
        }
        if (count == 0) {
            break;
        }
        splitter.Feed(std::span<const std::byte>(chunk.data(), count), onLine);
    }
    while (!readAhead.IsEmpty() && !IsStopRequested()) {
        planNext();
    }
    if (readAhead.ThreadsStarted()) {
        m_sourceLookDepth = settings.depth;
        m_sourceLookAtOnce = settings.threadsAtOnce;
    }
}

bool CTrackOrganizer::MakeTrackEntry(const fs::path& path) {
    return PlanTrack(path, platform::PathToWide(path));
}

bool CTrackOrganizer::PlanTrack(const fs::path& path, const std::wstring& wide) {
    return PlanFromTags(path, wide, ReadTrackTags(path, m_id3v2First, m_journal != nullptr));
}

bool CTrackOrganizer::PlanFromTags(const fs::path& path, const std::wstring& wide,
                                   const TrackTags& tags) {
    if (tags.source == TagSource::None) {
        return false;
    }
    auto entry = std::make_unique<TrackEntry>();
    entry->sourcePath = path.native();
    entry->extension = GetExtension(wide);
    entry->newFileName = FinishFileName(SubstituteRenameRule(tags.fields), wide, entry->extension);
    entry->destinationFolder = MakeFolderText(tags.fields);
    entry->content = tags.content;
    m_trackList.AddTrack(std::move(entry));
    return true;
}

std::wstring CTrackOrganizer::GetTagField(const std::wstring& name, const TagFields& fields) {
    if (name.empty()) {
        return {};
    }
    switch (name[0]) {
    case L'T':
        return fields.title;
    case L'C':
        return fields.comment;
    case L'Y':
        return fields.year;
    case L'A':
        if (name.size() > 1 && name[1] == L'l') {
            return fields.album;
        }
        if (name.size() > 1 && name[1] == L'r') {
            return fields.artist;
        }
        return {};
    default:
        return {};
    }
}

std::wstring CTrackOrganizer::SubstituteRenameRule(const TagFields& fields) const {
    std::wstring text = m_renameRule;
    std::size_t searchFrom = 0;
    for (std::size_t percent = text.find(L'%'); percent != std::wstring::npos;
         percent = text.find(L'%', searchFrom)) {
        const Placeholder placeholder = FindPlaceholder(text, percent);
        if (placeholder.length == 0) {
            searchFrom = percent + 1;
            continue;
        }
        const std::wstring value =
            MakeSafeComponent(GetTagField(std::wstring(placeholder.fieldName), fields));
        const std::size_t replaced = std::min(placeholder.length, text.size() - percent);
        text.replace(percent, replaced, value);
        // The inserted value is never searched again, so a "%" inside a tag
        // stays as text.
        searchFrom = percent + value.size();
    }
    return text;
}

std::wstring CTrackOrganizer::FinishFileName(std::wstring text, const std::wstring& sourcePath,
                                             const std::wstring& extension) {
    // A rule that comes out empty would give a name that is only the
    // extension, hidden on POSIX: the file keeps its present name instead.
    if (text.empty()) {
        return platform::PathToWide(platform::WideToPath(sourcePath).filename());
    }
    MakeVisible(text);
    return text + L"." + extension;
}

std::wstring CTrackOrganizer::MakeFileName(const fs::path& sourcePath,
                                           const TagFields& fields) const {
    const std::wstring wide = platform::PathToWide(sourcePath);
    return FinishFileName(SubstituteRenameRule(fields), wide, GetExtension(wide));
}

platform::NativeText CTrackOrganizer::MakeFolderText(const TagFields& fields) const {
    const std::size_t bar = m_folderRule.find(L'|');
    const std::wstring firstName = m_folderRule.substr(0, bar);
    const std::wstring secondName = bar == std::wstring::npos ? L"" : m_folderRule.substr(bar + 1);
    platform::NativeText path = m_targetBase.native();
    // An empty value leaves no folder level of its own, also on the first level.
    for (const std::wstring& name : {firstName, secondName}) {
        const std::wstring value = GetTagField(name, fields);
        if (value.empty()) {
            continue;
        }
        if (path.empty() || path.back() != fs::path::preferred_separator) {
            path.push_back(fs::path::preferred_separator);
        }
        path += platform::WideToNative(MakeSafeComponent(value));
    }
    return path;
}

fs::path CTrackOrganizer::MakeFolderPath(const TagFields& fields) const {
    return fs::path(MakeFolderText(fields));
}
