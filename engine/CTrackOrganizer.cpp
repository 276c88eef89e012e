#include "engine/CTrackOrganizer.h"

#include "engine/CLogSink.h"
#include "platform/FileSystem.h"
#include "platform/FolderSearch.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <bit>
#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::wstring_view kPathListName = L"fileList8642.log";
const std::wstring kSkippedLink = L"已跳过符号链接: ";
const std::wstring kSkippedOther = L"已跳过非普通文件: ";
constexpr std::string_view kMusicExtension = "mp3";
constexpr char16_t kRecordEnd = u'\n';
constexpr char16_t kSeparator = static_cast<char16_t>(std::filesystem::path::preferred_separator);

// The extension is ASCII and no byte of a multi-byte UTF-8 sequence is, so
// the test gives the same answer on a system path as on its wide text.
template <class Char> bool HasMusicExtension(std::basic_string_view<Char> path) {
    const std::size_t dot = path.rfind(Char('.'));
    // A path without any "." has no extension at all, even when the whole
    // path happens to read "mp3".
    if (dot == std::basic_string_view<Char>::npos ||
        path.size() - dot - 1 != kMusicExtension.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kMusicExtension.size(); ++i) {
        Char c = path[dot + 1 + i];
        if (c >= Char('A') && c <= Char('Z')) {
            c = static_cast<Char>(c - Char('A') + Char('a'));
        }
        if (c != Char(kMusicExtension[i])) {
            return false;
        }
    }
    return true;
}

// Records are gathered up to this many code units (128 kB) and written in one
// call: a write per record cost more than listing the folders themselves.
constexpr std::size_t kPendingUnits = 64 * 1024;

// Whole records in one call, little-endian whatever the machine's byte order.
std::error_code WriteRecord(platform::CFile& file, const std::u16string& units) {
    if constexpr (std::endian::native == std::endian::little) {
        return file.Write(std::as_bytes(std::span(units)));
    } else {
        std::vector<std::byte> bytes;
        bytes.reserve(units.size() * 2);
        for (char16_t unit : units) {
            bytes.push_back(static_cast<std::byte>(unit & 0xFF));
            bytes.push_back(static_cast<std::byte>(unit >> 8));
        }
        return file.Write(bytes);
    }
}

// A line feed inside a name would break the log line in two.
std::wstring ShowLineFeeds(const std::wstring& text) {
    std::wstring shown;
    shown.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\n') {
            shown += L"\\n";
        } else {
            shown += c;
        }
    }
    return shown;
}

std::wstring DescribeError(const std::error_code& ec) {
    return platform::Utf8ToWide(ec.message());
}

// The file is temporary; a deletion that fails leaves nothing to act on. It
// is deleted while still locked, then its folder goes with it.
void DiscardPathList(platform::CFile& file, const std::filesystem::path& path,
                     platform::CPrivateFolder& folder) {
    file.RemoveAndClose(path);
    folder.Remove();
}

} // namespace

CTrackOrganizer::CTrackOrganizer() = default;

CTrackOrganizer::~CTrackOrganizer() {
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath, m_pathListFolder);
    }
}

bool CTrackOrganizer::OpenPathList(CLogSink* logSink) {
    // Listings taken ahead for an earlier run that stopped are out of date,
    // and its threads ended with its stop.
    m_folderListAhead.reset();
    m_id3v2First = false;
    m_companions = false;
    m_quietFolders.clear();
    m_fileCount = 0;
    m_logSink = logSink;
    m_stopRequested.store(false);
    // Every run starts from an empty track list, so entries of an earlier run
    // that was never reset cannot be moved a second time.
    m_trackList.RemoveAllTracks();
    m_pending.clear();
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath, m_pathListFolder);
    }
    m_pathListOpen = false;
    m_pathListPath.clear();

    std::error_code ec = m_pathListFolder.Create();
    const std::filesystem::path path = m_pathListFolder.Path() / kPathListName;
    if (!ec) {
        ec = m_pathListFile.CreatePrivate(path);
    }
    if (ec) {
        m_pathListHealthy = false;
        m_pathListFolder.Remove();
        PostLog(L"无法创建路径列表文件: " + platform::PathToWide(path) + L" (" + DescribeError(ec) +
                L")");
        return false;
    }
    m_pathListHealthy = true;
    m_pathListOpen = true;
    m_pathListPath = path;
    return true;
}

void CTrackOrganizer::SetFolderRule(const std::wstring& rule) {
    if (!rule.empty()) {
        m_folderRule = rule;
    }
}

void CTrackOrganizer::SetRenameRule(const std::wstring& rule) {
    if (!rule.empty()) {
        m_renameRule = rule;
    }
}

void CTrackOrganizer::SetTargetFolder(const std::filesystem::path& folder) {
    if (!folder.empty()) {
        m_targetFolder = folder;
        m_targetBase = TrimTarget(folder);
    }
}

// A root keeps its own separator; any other target loses those at its end, so
// that log lines show one separator before the first level.
std::filesystem::path CTrackOrganizer::TrimTarget(const std::filesystem::path& target) {
    std::filesystem::path base = target;
    while (!base.has_filename() && base.has_relative_path()) {
        base = base.parent_path();
    }
    // A root typed with separators to spare ("D:\\\\") is the root itself.
    if (!base.has_relative_path() && base.has_root_path()) {
        base = base.root_path();
    }
    return base;
}

void CTrackOrganizer::SetTagOrder(bool id3v2First) {
    m_id3v2First = id3v2First;
}

std::wstring CTrackOrganizer::GetExtension(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return path;
    }
    return path.substr(dot + 1);
}

bool CTrackOrganizer::IsMusicFile(const std::wstring& path) {
    return HasMusicExtension(std::wstring_view(path));
}

bool CTrackOrganizer::AddFile(const std::filesystem::path& path) {
    const platform::NativeView text = path.native();
    if (text.empty() || !HasMusicExtension(text)) {
        return false;
    }
    // A missing file is written all the same (it gets no tag and so no
    // entry); what is there must be a regular file: a link would be moved as
    // a link and dangle, and a pipe would hang the tag reader.
    if (const auto info = platform::InspectEntry(path)) {
        if (info->kind == platform::EntryKind::Link) {
            PostLog(kSkippedLink + platform::PathToWide(path));
            return false;
        }
        if (info->kind != platform::EntryKind::RegularFile) {
            PostLog(kSkippedOther + platform::PathToWide(path));
            return false;
        }
    }
    return AppendRecord({}, text);
}

bool CTrackOrganizer::AppendRecord(std::u16string_view folderUnits, platform::NativeView rest) {
    // After a failed write the file may end in a partial record; nothing more
    // is added so the run can stop on a file that is still whole.
    if (!m_pathListHealthy || !m_pathListFile.IsOpen()) {
        m_pathListHealthy = false;
        return false;
    }
    const std::size_t start = m_pending.size();
    m_pending.append(folderUnits);
    platform::AppendNativeAsUtf16(m_pending, rest);
    // A POSIX name may hold a line feed, which would split the record into
    // two paths when the file is read back; such a file is left where it is.
    if (m_pending.find(kRecordEnd, start) != std::u16string::npos) {
        const std::wstring shown =
            ShowLineFeeds(platform::Utf16ToWide(std::u16string_view(m_pending).substr(start)));
        m_pending.resize(start);
        PostLog(L"已跳过名称中含换行符的文件: " + shown);
        return false;
    }
    m_pending.push_back(kRecordEnd);
    ++m_fileCount;
    if (m_pending.size() >= kPendingUnits) {
        return FlushPathList();
    }
    return true;
}

bool CTrackOrganizer::FlushPathList() {
    if (m_pending.empty()) {
        return m_pathListHealthy;
    }
    const std::error_code ec = m_pathListHealthy
                                   ? WriteRecord(m_pathListFile, m_pending)
                                   : std::make_error_code(std::errc::bad_file_descriptor);
    m_pending.clear();
    if (ec && m_pathListHealthy) {
        m_pathListHealthy = false;
        PostLog(L"无法写入路径列表文件: " + platform::PathToWide(m_pathListPath) + L" (" +
                DescribeError(ec) + L")");
    }
    return m_pathListHealthy;
}

void CTrackOrganizer::AddFolder(const std::filesystem::path& folder) {
    if (!m_folderListAhead) {
        const ReadAheadSettings settings =
            m_readAhead.value_or(ReadAheadSettings::FromEnvironment());
        m_folderListAhead = std::make_unique<CFolderListAhead>(
            settings.depth, settings.threadsAtOnce, m_stopRequested);
    }
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = m_folderListAhead->List(folder, ec);
    if (ec) {
        return;
    }
    if (m_companions) {
        NoteCompanionFolder(folder, entries);
    }
    // The folder's part of every record, converted once for all its files.
    std::u16string prefix;
    platform::AppendNativeAsUtf16(prefix, folder.native());
    // Windows takes "/" as a separator as well as its own "\\".
    if (!prefix.empty() && prefix.back() != kSeparator && prefix.back() != u'/') {
        prefix += kSeparator;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (IsStopRequested() || !m_pathListHealthy) {
            return;
        }
        if (CFolderListAhead::Enters(entry)) {
            AddFolder(folder / entry.name);
            continue;
        }
        if (entry.isHidden || entry.isSystem) {
            continue;
        }
        // The extension lies in the entry's name, so testing the name is
        // testing the full path.
        const bool musicName = HasMusicExtension(platform::NativeView(entry.name));
        if (entry.isRegular) {
            if (musicName) {
                AppendRecord(prefix, entry.name);
            }
        } else if (entry.isSymlink) {
            SkipLink(folder / entry.name, musicName);
        } else if (musicName) {
            PostLog(kSkippedOther + platform::PathToWide(folder / entry.name));
        }
    }
}

// A link is neither followed (a link to a parent would never end) nor
// collected (moving it would break a relative link). The user is told of the
// ones that may hide music: links named as music files and links to folders.
void CTrackOrganizer::SkipLink(const std::filesystem::path& path, bool musicName) {
    const auto target = platform::InspectTarget(path);
    if (musicName || (target && target->kind == platform::EntryKind::Folder)) {
        PostLog(kSkippedLink + platform::PathToWide(path));
    }
}

void CTrackOrganizer::PostLog(const std::wstring& text) {
    if (m_logSink != nullptr) {
        m_logSink->PostLogLine(text);
    }
}

void CTrackOrganizer::ReportMoveFailed(const TrackEntry& entry, const MoveOutcome& outcome) {
    if (m_logSink != nullptr) {
        m_logSink->OnMoveFailed(entry, outcome);
    }
}

void CTrackOrganizer::Reset() {
    m_folderListAhead.reset();
    m_logSink = nullptr;
    m_id3v2First = false;
    m_companions = false;
    m_targetFolder.clear();
    m_targetBase.clear();
    m_folderRule.clear();
    m_renameRule.clear();
    m_trackList.RemoveAllTracks();
    m_quietFolders.clear();
    m_fileCount = 0;
    m_pending.clear();
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath, m_pathListFolder);
    }
    m_pathListOpen = false;
    m_pathListPath.clear();
    m_pathListHealthy = true;
    m_stopRequested.store(false);
}
