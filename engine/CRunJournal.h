#pragma once

#include "engine/RunJournal.h"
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
// once; Finish puts the journal on disk. An undo appends its own records to
// the journal of the run it takes back.
//
// An intent that cannot be written gives nothing, and its action must not
// be taken; from then on the journal counts as failed.
class CRunJournal {
public:
    using Id = std::uint64_t;

    // Makes a new journal in the folder, named by the start time (and a
    // number when that name is taken), and writes the header.
    std::error_code Create(const std::filesystem::path& folder, const RunJournalHeader& header);
    // Opens a journal that was read back, to append after its last whole
    // record.
    std::error_code Continue(const RunJournal& run);

    const std::filesystem::path& File() const { return m_path; }
    bool Failed() const { return m_failed; }

    std::optional<Id> FolderIntent(platform::NativeView folder);
    void FolderDone(Id id, bool made);
    std::optional<Id> MoveIntent(platform::NativeView source, platform::NativeView destination);
    // The fingerprint (FileContent.h) lets an undo know the file again where
    // its identity has changed.
    void MoveDone(Id id, const std::optional<platform::FileStamp>& stamp,
                  std::optional<std::uint64_t> fingerprint = std::nullopt);
    std::optional<Id> RemoveIntent(platform::NativeView folder);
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
    bool Write();

    platform::CMappedAppendFile m_file;
    std::filesystem::path m_path;
    std::string m_line; // one record, reused
    Id m_next = 1;
    bool m_failed = false;
};

// The current time as the journal header and the name of a journal give it:
// "2026-01-31T12:00:00Z" and "20260131-120000".
std::wstring JournalTimeText();
