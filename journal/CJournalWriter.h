#pragma once

#include "journal/CJournalSync.h"
#include "journal/JournalContents.h"
#include "platform/CMappedAppendFile.h"
#include "platform/FileStamp.h"
#include "platform/PathText.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Writes a run's journal: every action is announced before it is taken (an
// intent) and confirmed or refused after it, so that a run killed at any
// moment leaves at most one action whose fate the journal does not tell.
// Each record is a copy into a mapped file and so outlives the process at
// once, and reaches the disk within a second or a thousand records
// (CJournalSync); Finish puts the whole journal on disk. An undo appends its own records to
// the journal of the run it takes back. The journal is locked for as long as
// its writer has it open, which tells other runs that it is at work.
//
// An intent that cannot be written gives nothing, and its action must not
// be taken; from then on the journal counts as failed.
class CJournalWriter {
public:
    using Id = std::uint64_t;

    // Makes a new journal in the folder, named by the start time (and a
    // number when that name is taken), and writes the header.
    std::error_code Create(const std::filesystem::path& folder, const JournalHeader& header);
    // Opens a journal that was read back, to append after its last whole
    // record. The journal is locked first and then read again into run, so
    // that what run says is what the journal holds while this writer has
    // it. std::errc::device_or_resource_busy when its run (or another undo)
    // still holds it.
    std::error_code Continue(JournalContents& run);

    const std::filesystem::path& File() const { return m_path; }
    bool Failed() const { return m_failed; }

    // absent says that nothing stood at the folder's path just before: it
    // is written with the intent, so that a run killed right after making
    // the folder still leaves the evidence that the folder is its own.
    std::optional<Id> FolderIntent(platform::NativeView folder, bool absent = false);
    void FolderDone(Id id, bool made);
    // A companion file's move (a cover, lyrics) is told from a song's.
    std::optional<Id> MoveIntent(platform::NativeView source, platform::NativeView destination,
                                 bool companion = false);
    // The fingerprint (FileContent.h) lets an undo know the file again where
    // its identity has changed.
    void MoveDone(Id id, const std::optional<platform::FileStamp>& stamp,
                  std::optional<std::uint64_t> fingerprint = std::nullopt);
    std::optional<Id> RemoveIntent(platform::NativeView folder);
    // A cue sheet or playlist about to be written over: its stamp and bytes
    // before, and the digest of the bytes it will hold (see smallfile).
    std::optional<Id> RewriteIntent(platform::NativeView path,
                                    const std::optional<platform::FileStamp>& before,
                                    std::string_view oldBytes, std::string_view newDigest);
    void Done(Id id);
    void Refused(Id id);
    void End();

    bool UndoIntent(Id id);
    void UndoDone(Id id, UndoResult result);
    void UndoEnd();

    // Cuts the journal to its records and puts it on disk.
    std::error_code Finish();

private:
    std::optional<Id> Intent(std::string_view kind, platform::NativeView path);
    // Starts a record: its kind and the action's number.
    void Begin(std::string_view kind, Id id);
    // Adds a whole record of one kind about an action to the record begun.
    void AddRecord(std::string_view kind, Id id);
    bool Write();

    platform::CMappedAppendFile m_file;
    CJournalSync m_sync{m_file}; // goes before the file does
    std::filesystem::path m_path;
    std::string m_line; // one record, reused
    Id m_next = 1;
    bool m_failed = false;
};

// The current time as the journal header and the name of a journal give it:
// "2026-01-31T12:00:00Z" and "20260131-120000".
std::wstring JournalTimeText();
