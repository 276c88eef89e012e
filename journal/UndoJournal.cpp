/*
 * Reads the journal and hands its contents to an undo run, whose outcome is returned; a journal
 * that cannot be read is logged and ends the undo before that run is even made.
 */
#include "journal/UndoJournal.h"

#include "journal/CLineSink.h"
#include "journal/JournalContents.h"
#include "platform/QuotedPath.h"

#include <optional>
#include <system_error>
#include <utility>

UndoOutcome UndoJournal(const std::filesystem::path& journal, CLineSink& log,
                        CUndoRun::Progress progress) {
    std::error_code ec;
    std::optional<JournalContents> run = ReadJournal(journal, ec);
    if (!run) {
        log.PostLogLine(L"无法读取整理记录 " + QuotedPath(journal.native()) + L"，撤销已中止");
        return UndoOutcome::JournalFailed;
    }
    CUndoRun undo(std::move(*run), log);
    undo.SetProgress(std::move(progress));
    return undo.Run(false);
}
