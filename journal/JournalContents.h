#pragma once

#include "platform/FileStamp.h"
#include "platform/PathText.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// A run's journal as read back: what the run set out to do, each action it
// announced and how far each one got, and how far an undo of it got.
enum class JournalAction { MakeFolder, Move, RemoveFolder, Rewrite };
enum class ActionState { Intended, Done, Failed };

// What an undo did with one action. Only Stayed is looked at again by a
// later undo: the reason may have gone since (a place freed, say).
enum class UndoResult { None, Back, Stayed, Removed, Made, Nothing };

struct JournalEntry {
    std::uint64_t id = 0;
    JournalAction action = JournalAction::Move;
    ActionState state = ActionState::Intended;
    platform::NativeText path;                 // the folder, or the file's source
    platform::NativeText destination;          // a move's destination
    std::optional<platform::FileStamp> placed; // the file as the move put it in place
    bool made = false;                         // the run made this folder
    bool companion = false;                    // a move of a companion file, not of a song
    // A rewrite: the file's stamp before it, the digest of the bytes written
    // and the bytes it held before.
    std::optional<platform::FileStamp> before;
    std::string newDigest;
    std::string oldBytes;
    // Nothing stood at the folder's path when the run set out to make it:
    // the folder is the run's even when the run was killed before "made".
    bool absentBefore = false;
    // The fingerprint of the placed file's bytes; none in journals of older
    // versions.
    std::optional<std::uint64_t> fingerprint;
    bool undoIntended = false;
    UndoResult undo = UndoResult::None;
};

struct JournalSource {
    platform::NativeText path;
    bool isFolder = false;
};

// What a run's journal says of the run before its first action.
struct JournalHeader {
    std::wstring version;
    platform::NativeText target;
    std::wstring folderRule;
    std::wstring renameRule;
    bool id3v2First = true;
    std::vector<JournalSource> sources;
};

struct JournalContents : JournalHeader {
    std::filesystem::path file;
    std::wstring time; // UTC, "2026-01-31T12:00:00Z"
    std::vector<JournalEntry> entries;
    bool ended = false;     // the run reached its end and said so
    bool undoEnded = false; // an undo went through every action
    // The bytes up to the end of the last whole record: an undo appends
    // after them.
    std::uint64_t usedLength = 0;

    int MovedCount() const;
    // Every moved file went back and nothing is left to look at again.
    bool IsUndone() const;
};

// The first line of every journal.
inline constexpr const char* kJournalMagic = "tunebrisk-journal\t1\n";
// The last record of a journal whose writer ended normally.
inline constexpr const char* kJournalClosed = "closed\n";

// True when the journal's last record says that its writer ended normally;
// only the end of the file is read.
bool IsJournalClosed(const std::filesystem::path& file);

// Reads a journal up to its first zero byte or unfinished line: the tail of
// a run killed while a record was written. A file that is not a journal
// gives std::errc::invalid_argument.
std::optional<JournalContents> ReadJournal(const std::filesystem::path& file, std::error_code& ec);
// The same over bytes already read.
std::optional<JournalContents> ParseJournal(std::string_view bytes);
