#include "engine/CTrackOrganizer.h"

#include "engine/CLogSink.h"
#include "platform/FolderSearch.h"
#include "platform/PathText.h"
#include "platform/TempFolder.h"
#include "platform/TextCodec.h"

#include <bit>
#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::wstring_view kPathListName = L"fileList8642.log";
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

// One record in one call, little-endian whatever the machine's byte order.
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

// The file is temporary; a deletion that fails leaves nothing to act on.
void DiscardPathList(platform::CFile& file, const std::filesystem::path& path) {
    file.Close();
    platform::CFile::Remove(path);
}

} // namespace

CTrackOrganizer::CTrackOrganizer() = default;

CTrackOrganizer::~CTrackOrganizer() {
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath);
    }
}

bool CTrackOrganizer::OpenPathList(CLogSink* logSink) {
    m_id3v2First = false;
    m_fileCount = 0;
    m_logSink = logSink;
    m_stopRequested.store(false);
    // Every run starts from an empty track list, so entries of an earlier run
    // that was never reset cannot be moved a second time.
    m_trackList.RemoveAllTracks();
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath);
    }
    m_pathListOpen = false;
    m_pathListPath.clear();

    const std::filesystem::path path = platform::GetTempFolder() / kPathListName;
    if (const std::error_code ec = m_pathListFile.CreatePrivate(path)) {
        m_pathListHealthy = false;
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
    }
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
    return AppendRecord({}, text);
}

bool CTrackOrganizer::AppendRecord(std::u16string_view folderUnits, platform::NativeView rest) {
    m_record.assign(folderUnits);
    platform::AppendNativeAsUtf16(m_record, rest);
    // A POSIX name may hold a line feed, which would split the record into
    // two paths when the file is read back; such a file is left where it is.
    if (m_record.find(kRecordEnd) != std::u16string::npos) {
        PostLog(L"已跳过名称中含换行符的文件: " + ShowLineFeeds(platform::Utf16ToWide(m_record)));
        return false;
    }
    // After a failed write the file may end in a partial record; nothing more
    // is added so the run can stop on a file that is still whole.
    if (!m_pathListHealthy || !m_pathListFile.IsOpen()) {
        m_pathListHealthy = false;
        return false;
    }
    m_record.push_back(kRecordEnd);
    if (const std::error_code ec = WriteRecord(m_pathListFile, m_record)) {
        m_pathListHealthy = false;
        PostLog(L"无法写入路径列表文件: " + platform::PathToWide(m_pathListPath) + L" (" +
                DescribeError(ec) + L")");
        return false;
    }
    ++m_fileCount;
    return true;
}

void CTrackOrganizer::AddFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folder, ec);
    if (ec) {
        return;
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
        // A link is neither followed (a link to a parent would never end)
        // nor collected (moving it would break a relative link).
        if (entry.isHidden || entry.isSystem || entry.isSymlink) {
            continue;
        }
        if (entry.isFolder) {
            AddFolder(folder / entry.name);
            continue;
        }
        // The extension lies in the entry's name, so testing the name is
        // testing the full path.
        if (HasMusicExtension(platform::NativeView(entry.name))) {
            AppendRecord(prefix, entry.name);
        }
    }
}

void CTrackOrganizer::PostLog(const std::wstring& text) {
    if (m_logSink != nullptr) {
        m_logSink->PostLogLine(text);
    }
}

void CTrackOrganizer::Reset() {
    m_logSink = nullptr;
    m_id3v2First = false;
    m_targetFolder.clear();
    m_folderRule.clear();
    m_renameRule.clear();
    m_trackList.RemoveAllTracks();
    m_fileCount = 0;
    if (m_pathListOpen) {
        DiscardPathList(m_pathListFile, m_pathListPath);
    }
    m_pathListOpen = false;
    m_pathListPath.clear();
    m_pathListHealthy = true;
    m_stopRequested.store(false);
}
