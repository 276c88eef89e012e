/*
 * Turns the steps of a run or an undo into lines of tab-separated text and appends them to a
 * locked journal file. Create or Continue must succeed first; then each action takes a number from
 * its intent, and the later D or F record repeats that number. Records are built in the shared
 * m_line and go out through Write, which also tells the sync thread. After one failed append
 * nothing more is written, and Finish reports the failure.
 */
#include "journal/CJournalWriter.h"

#include "journal/JournalText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Two runs started within one second get names numbered on from this.
constexpr int kMostNamesPerSecond = 99;

struct TimeParts {
    int year;
    unsigned month, day;
    long hours, minutes, seconds;
};

// The system clock counts in UTC, which is why IsoTime may end in Z. The time is cut to whole
// seconds before it is split into day and time of day.
TimeParts Now() {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(now - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<long>(time.hours().count()),
            static_cast<long>(time.minutes().count()),
            static_cast<long>(time.seconds().count())};
}

// Zero padding gives the fields a fixed width, so sorting these names as text also sorts them by
// start time.
std::string NameStem(const TimeParts& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02ld%02ld%02ld", t.year, t.month, t.day,
                  t.hours, t.minutes, t.seconds);
    return text;
}

std::wstring IsoTime(const TimeParts& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", t.year, t.month, t.day,
                  t.hours, t.minutes, t.seconds);
    // The text is plain ASCII, so widening it char by char is enough.
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

void AppendHeaderText(std::string& out, const char* name, std::wstring_view text) {
    out += name;
    out.push_back('\t');
    journal::AppendText(out, text);
    out.push_back('\n');
}

// The magic comes first, then one line per setting, then one line for each source. Paths go
// through AppendPath and other text through AppendText, so a new line must use the one that fits
// its value.
std::string HeaderBytes(const JournalHeader& header, const std::wstring& time) {
    std::string out = kJournalMagic;
    AppendHeaderText(out, "time", time);
    AppendHeaderText(out, "version", header.version);
    out += "target\t";
    journal::AppendPath(out, header.target);
    out.push_back('\n');
    AppendHeaderText(out, "folder-rule", header.folderRule);
    AppendHeaderText(out, "rename-rule", header.renameRule);
    out += header.id3v2First ? "tag-order\tid3v2-first\n" : "tag-order\tid3v1-first\n";
    for (const JournalSource& source : header.sources) {
        out += source.isFolder ? "source\tfolder\t" : "source\tfile\t";
        journal::AppendPath(out, source.path);
        out.push_back('\n');
    }
    return out;
}

const char* UndoResultName(UndoResult result) {
    switch (result) {
    case UndoResult::Back:
        return "back";
    case UndoResult::Stayed:
        return "stayed";
    case UndoResult::Removed:
        return "removed";
    case UndoResult::Made:
        return "made";
    // None comes here as well as Nothing.
    default:
        return "nothing";
    }
}

} // namespace

std::wstring JournalTimeText() {
    return IsoTime(Now());
}

// The clock is read once, so the file name and the header's time line agree. Names are tried from
// "-01" up to "-99".
std::error_code CJournalWriter::Create(const fs::path& folder, const JournalHeader& header) {
    const TimeParts now = Now();
    const std::string stem = NameStem(now);
    std::error_code ec;
    for (int number = 1; number <= kMostNamesPerSecond; ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%02d.journal", number);
        m_path = folder / (stem + suffix);
        ec = m_file.Create(m_path);
        // Only a taken name leads to the next number; another error, or success, ends the search.
        // When all 99 are taken, ec still holds file_exists and is returned below.
        if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (ec) {
        return ec;
    }
    // The thread syncs m_file, so it starts only once that is open. Start also resets the batch
    // count, so it comes before the header is written and counted.
    m_sync.Start();
    m_line = HeaderBytes(header, IsoTime(now));
    if (!Write()) {
        return std::make_error_code(std::errc::no_space_on_device);
    }
    return {};
}

std::error_code CJournalWriter::Continue(JournalContents& run) {
    m_path = run.file;
    if (auto ec = m_file.Open(run.file)) {
        return ec;
    }
    std::error_code ec;
    // Read again now that the file is open and locked: the caller's copy may be older than what
    // another writer has since appended.
    std::optional<JournalContents> now = ReadJournal(run.file, ec);
    // New records go right after the last whole one, so a record cut off by a kill is not
    // continued.
    if (!now || (ec = m_file.StartAt(now->usedLength))) {
        m_file.Close();
        return ec ? ec : std::make_error_code(std::errc::invalid_argument);
    }
    run = std::move(*now);
    m_sync.Start();
    m_next = 1;
    for (const JournalEntry& entry : run.entries) {
        // New numbers must not repeat old ones: with entries 1, 2 and 5 the next is 6.
        m_next = std::max(m_next, entry.id + 1);
    }
    return {};
}

// Once an append fails, m_failed keeps later records out, so none can follow a gap. Only a
// successful append counts towards the sync batch.
bool CJournalWriter::Write() {
    if (m_failed || !m_file.Append(m_line)) {
        m_failed = true;
        return false;
    }
    m_sync.Recorded();
    return true;
}

// Leaves the record open for more fields: Begin("I", 7) gives "I", a tab and "7". The caller must
// add the newline before Write.
void CJournalWriter::Begin(std::string_view kind, Id id) {
    m_line.clear();
    AddRecord(kind, id);
    m_line.pop_back();
}

void CJournalWriter::AddRecord(std::string_view kind, Id id) {
    m_line += kind;
    m_line.push_back('\t');
    // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, id);
    m_line.append(digits, result.ptr);
    m_line.push_back('\n');
}

std::optional<CJournalWriter::Id> CJournalWriter::Intent(std::string_view kind,
                                                         platform::NativeView path) {
    // The number is used up even if the write fails.
    const Id id = m_next++;
    Begin("I", id);
    m_line.push_back('\t');
    m_line += kind;
    m_line.push_back('\t');
    journal::AppendPath(m_line, path);
    m_line.push_back('\n');
    return Write() ? std::optional<Id>(id) : std::nullopt;
}

// The two records go in one append: neither is on disk without the other.
std::optional<CJournalWriter::Id> CJournalWriter::FolderIntent(platform::NativeView folder,
                                                               bool absent) {
    const Id id = m_next++;
    Begin("I", id);
    m_line += "\tmkdir\t";
    journal::AppendPath(m_line, folder);
    m_line.push_back('\n');
    if (absent) {
        // Carries the intent's number, so for folder 7 the line is "A", a tab and "7". It does not
        // clear m_line, which still holds the intent.
        AddRecord("A", id);
    }
    return Write() ? std::optional<Id>(id) : std::nullopt;
}

std::optional<CJournalWriter::Id> CJournalWriter::RemoveIntent(platform::NativeView folder) {
    return Intent("rmdir", folder);
}

std::optional<CJournalWriter::Id> CJournalWriter::MoveIntent(platform::NativeView source,
                                                             platform::NativeView destination,
                                                             bool companion) {
    const Id id = m_next++;
    Begin("I", id);
    m_line += companion ? "\tcompanion-move\t" : "\tmove\t";
    journal::AppendPath(m_line, source);
    m_line.push_back('\t');
    journal::AppendPath(m_line, destination);
    m_line.push_back('\n');
    return Write() ? std::optional<Id>(id) : std::nullopt;
}

// The former bytes are kept in the journal because an undo writes them back. They are escaped, as
// a raw tab or newline would break the record apart.
std::optional<CJournalWriter::Id>
CJournalWriter::RewriteIntent(platform::NativeView path,
                              const std::optional<platform::FileStamp>& before,
                              std::string_view oldBytes, std::string_view newDigest) {
    const Id id = m_next++;
    Begin("I", id);
    m_line += "\trewrite\t";
    journal::AppendPath(m_line, path);
    m_line.push_back('\t');
    journal::AppendStamp(m_line, before);
    m_line.push_back('\t');
    journal::AppendEscaped(m_line, newDigest);
    m_line.push_back('\t');
    journal::AppendEscaped(m_line, oldBytes);
    m_line.push_back('\n');
    return Write() ? std::optional<Id>(id) : std::nullopt;
}

// An undo removes a folder confirmed as "made" and leaves one that "existed".
void CJournalWriter::FolderDone(Id id, bool made) {
    Begin("D", id);
    m_line += made ? "\tmade\n" : "\texisted\n";
    Write();
}

void CJournalWriter::MoveDone(Id id, const std::optional<platform::FileStamp>& stamp,
                              std::optional<std::uint64_t> fingerprint) {
    Begin("D", id);
    m_line.push_back('\t');
    journal::AppendStamp(m_line, stamp);
    // The mark tells this optional field apart. Without it, an undo cannot confirm a file whose
    // identity has changed.
    if (fingerprint) {
        m_line.push_back('\t');
        m_line += journal::kFingerprintMark;
        m_line += std::to_string(*fingerprint);
    }
    m_line.push_back('\n');
    Write();
}

void CJournalWriter::Done(Id id) {
    Begin("D", id);
    m_line.push_back('\n');
    Write();
}

// Settles the intent as not carried out; with neither D nor F it would stay open and look like a
// move cut off by a kill.
void CJournalWriter::Refused(Id id) {
    Begin("F", id);
    m_line.push_back('\n');
    Write();
}

void CJournalWriter::End() {
    m_line = "end\n";
    Write();
}

// Takes no new number: id is that of the action being undone. On false the undo must stop before
// it touches the disk.
bool CJournalWriter::UndoIntent(Id id) {
    Begin("UI", id);
    m_line.push_back('\n');
    return Write();
}

// A later undo looks again at an action recorded as "stayed" and skips those with another result.
void CJournalWriter::UndoDone(Id id, UndoResult result) {
    Begin("UD", id);
    m_line.push_back('\t');
    m_line += UndoResultName(result);
    m_line.push_back('\n');
    Write();
}

void CJournalWriter::UndoEnd() {
    m_line = "undo-end\n";
    Write();
}

std::error_code CJournalWriter::Finish() {
    // Written by every writer that was not killed: a journal whose last
    // record this is holds no move whose fate it does not tell.
    if (m_file.IsOpen()) {
        m_line = kJournalClosed;
        Write();
    }
    // The thread must be joined before the close, since it may be syncing this very file.
    m_sync.Stop();
    const std::error_code ec = m_file.Close();
    if (ec) {
        return ec;
    }
    // The confirming methods return nothing, so an append that failed in one of them surfaces here
    // or through Failed.
    return m_failed ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
}
