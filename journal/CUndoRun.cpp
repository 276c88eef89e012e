#include "journal/CUndoRun.h"

#include "journal/CJournalWriter.h"
#include "journal/CLineSink.h"
#include "journal/RewriteUndo.h"
#include "platform/DuplicateFile.h"
#include "platform/FileContent.h"
#include "platform/FileLock.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/QuotedPath.h"
#include "platform/TextCodec.h"
#include "platform/VolumeTraits.h"

#include <algorithm>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kChanged = L"文件在整理后被改动过";
constexpr const wchar_t* kUnconfirmed = L"无法确认是整理时的同一个文件";
constexpr const wchar_t* kGone = L"文件已不在整理后的位置";
constexpr const wchar_t* kTaken = L"原位置已被占用";
constexpr const wchar_t* kNoFolder = L"原文件夹已不存在";
constexpr const wchar_t* kNotEmpty = L"文件夹不为空";
constexpr const wchar_t* kRunGoingOn = L"整理仍在进行，无法撤销";

bool IsFile(const std::optional<platform::FileStamp>& stamp) {
    return stamp && stamp->kind == platform::EntryKind::RegularFile;
}

// The same size and time; the identity as well when asked.
bool SameFile(const std::optional<platform::FileStamp>& now, const platform::FileStamp& then,
              bool identity) {
    return IsFile(now) && now->size == then.size && now->modified == then.modified &&
           (!identity || now->identity == then.identity);
}

// The journal is held from here on, so that what it says cannot change
// under the undo; a dry run, which writes nothing, only looks whether another
// holds it.
std::error_code Hold(CJournalWriter& journal, JournalContents& run, bool dryRun) {
    if (!dryRun) {
        return journal.Continue(run);
    }
    return platform::IsFileLocked(run.file)
               ? std::make_error_code(std::errc::device_or_resource_busy)
               : std::error_code();
}

// What the file at the destination is to the file the run placed there.
enum class Likeness { Same, Changed, Unconfirmed };

// The same file by identity, size and time; or, where the identity differs
// (a volume back under another device number, a FAT or exFAT volume mounted
// again), of the same size, the same time as far as the volume keeps it, and
// the same fingerprint. Without a fingerprint (a journal of an older
// version) such a file cannot be confirmed.
Likeness Compare(const std::optional<platform::FileStamp>& now, const JournalEntry& entry,
                 const fs::path& destination) {
    const platform::FileStamp& then = *entry.placed;
    if (!IsFile(now) || now->size != then.size) {
        return Likeness::Changed;
    }
    if (now->identity == then.identity && now->modified == then.modified) {
        return Likeness::Same;
    }
    const std::int64_t step = platform::TraitsOfPath(destination.parent_path()).timeStep;
    const std::int64_t apart = now->modified > then.modified ? now->modified - then.modified
                                                             : then.modified - now->modified;
    if (apart >= std::max<std::int64_t>(step, 1)) {
        return Likeness::Changed;
    }
    if (!entry.fingerprint) {
        return Likeness::Unconfirmed;
    }
    return ContentFingerprint(destination) == entry.fingerprint ? Likeness::Same
                                                                : Likeness::Changed;
}

} // namespace

struct CUndoRun::Step {
    enum class Kind {
        Nothing,      // the action left nothing to take back
        AlreadyBack,  // the file is at its source already (an undo cut off)
        MoveBack,     // the file goes back to its source
        DropCopy,     // the file is at its source; a verified copy is left over
        MakeFolder,   // a removed source folder is made again
        RemoveFolder, // a folder the run made goes again
        Restore,      // a rewritten list gets its former bytes back
        Stay,         // the file or folder stays; reason says why
    };
    Kind kind = Kind::Nothing;
    const wchar_t* reason = nullptr;
};

CUndoRun::CUndoRun(JournalContents run, CLineSink& log) : m_run(std::move(run)), m_log(log) {}

bool CUndoRun::FolderThere(const fs::path& folder) const {
    return platform::PathExists(folder) || m_dryMade.contains(folder.native());
}

std::error_code CUndoRun::MoveBack(const JournalEntry& entry) {
    const fs::path source(entry.path);
    fs::path folder = source.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (!m_backFolder.IsOpen() || folder != m_backFolderPath) {
        bool created = false;
        m_backFolderPath.clear();
        if (const std::error_code ec = m_backFolder.Open(folder, false, created)) {
            return ec;
        }
        m_backFolderPath = folder;
    }
    return m_backFolder.MoveInto(entry.destination, source.filename().native());
}

void CUndoRun::Say(const std::wstring& line) {
    m_log.PostLogLine(line);
}

void CUndoRun::Report(std::int32_t done, std::int32_t total) const {
    if (m_progress) {
        m_progress(done, total);
    }
}

CUndoRun::Step CUndoRun::ExamineMove(const JournalEntry& entry) const {
    if (entry.state == ActionState::Failed) {
        return {};
    }
    const fs::path source(entry.path);
    const fs::path destination(entry.destination);
    const auto atSource = platform::StampOf(source);
    const auto atDestination = platform::StampOf(destination);
    const bool confirmed = entry.state == ActionState::Done && entry.placed;
    // A confirmed move names the very file it placed. For a move the run was
    // killed in, a file at the destination while the source place is empty
    // can only be the one moved: the move never replaces anything.
    const Likeness likeness =
        confirmed ? Compare(atDestination, entry, destination) : Likeness::Changed;
    const bool runsFileThere = confirmed ? likeness == Likeness::Same : IsFile(atDestination);
    if (runsFileThere && !atSource) {
        // The folder is looked at only in a dry run, which makes none; a
        // real move back finds out by itself.
        if (m_dryRun && !FolderThere(source.parent_path())) {
            return {Step::Kind::Stay, kNoFolder};
        }
        return {Step::Kind::MoveBack};
    }
    if (runsFileThere && IsFile(atSource)) {
        // Both places hold the file when a copy across volumes was cut off,
        // by the run or by an undo: the copy at the destination goes.
        if ((!confirmed || entry.undoIntended) && IsCopyOf(destination, source)) {
            return {Step::Kind::DropCopy};
        }
        // Unconfirmed, the move met a taken name and never happened.
        return confirmed ? Step{Step::Kind::Stay, kTaken} : Step{};
    }
    if (!confirmed && IsFile(atSource)) {
        // The move never happened, or an undo already put the file back.
        return {entry.undoIntended ? Step::Kind::AlreadyBack : Step::Kind::Nothing};
    }
    if (confirmed && entry.undoIntended && !atDestination &&
        SameFile(atSource, *entry.placed, false)) {
        return {Step::Kind::AlreadyBack};
    }
    if (!atDestination) {
        return {Step::Kind::Stay, kGone};
    }
    return {Step::Kind::Stay, likeness == Likeness::Unconfirmed ? kUnconfirmed : kChanged};
}

CUndoRun::Step CUndoRun::ExamineMadeFolder(const JournalEntry& entry) const {
    // A folder the run was killed in making is the run's own when nothing
    // stood at its path just before (the journal says so), or when the run
    // had just made its parent: nothing could stand in that yet.
    const bool ownUnconfirmed =
        entry.state == ActionState::Intended &&
        (entry.absentBefore || ParentMadeByRun(fs::path(entry.path).parent_path()));
    if (!ownUnconfirmed && (entry.state != ActionState::Done || !entry.made)) {
        return {};
    }
    const auto now = platform::StampOf(fs::path(entry.path));
    if (!now || now->kind != platform::EntryKind::Folder) {
        return {};
    }
    return {Step::Kind::RemoveFolder};
}

// A move across volumes cut off while it copied leaves a hidden private copy
// beside its destination (or, for an undo's own move, beside the source).
// The run is gone (its journal is held here), so no run holds the copy: it
// goes at once, before any folder it would keep from being removed.
void CUndoRun::RemoveAbandonedCopies() const {
    std::set<platform::NativeText> folders;
    for (const JournalEntry& entry : m_run.entries) {
        if (entry.action == JournalAction::Move && entry.state == ActionState::Intended) {
            folders.insert(fs::path(entry.destination).parent_path().native());
        }
        if (entry.action == JournalAction::Move && entry.undoIntended) {
            folders.insert(fs::path(entry.path).parent_path().native());
        }
    }
    for (const platform::NativeText& path : folders) {
        platform::CFolder folder;
        bool created = false;
        if (!folder.Open(fs::path(path), false, created)) {
            folder.RemoveAbandonedCopies();
        }
    }
}

bool CUndoRun::ParentMadeByRun(const fs::path& parent) const {
    return std::any_of(m_run.entries.begin(), m_run.entries.end(), [&](const JournalEntry& e) {
        return e.action == JournalAction::MakeFolder && e.state == ActionState::Done && e.made &&
               e.path == parent.native();
    });
}

CUndoRun::Step CUndoRun::ExamineRemovedFolder(const JournalEntry& entry) const {
    if (entry.state == ActionState::Failed || platform::PathExists(fs::path(entry.path))) {
        return {};
    }
    return {Step::Kind::MakeFolder};
}

CUndoRun::Step CUndoRun::Examine(const JournalEntry& entry) const {
    switch (entry.action) {
    case JournalAction::Move:
        return ExamineMove(entry);
    case JournalAction::MakeFolder:
        return ExamineMadeFolder(entry);
    case JournalAction::RemoveFolder:
        return ExamineRemovedFolder(entry);
    case JournalAction::Rewrite:
        switch (rewriteundo::Examine(entry)) {
        case rewriteundo::Decision::Restore:
            return {Step::Kind::Restore};
        case rewriteundo::Decision::Changed:
            return {Step::Kind::Stay, kChanged};
        case rewriteundo::Decision::Gone:
            return {Step::Kind::Stay, kGone};
        case rewriteundo::Decision::Nothing:
            return {};
        }
        return {};
    }
    return {};
}

UndoResult CUndoRun::Carry(const JournalEntry& entry, const Step& step) {
    const std::wstring backLine = (entry.companion ? L"移回附属文件 " : L"移回文件 ") +
                                  QuotedPath(entry.destination) + L" 到 " +
                                  QuotedPath(fs::path(entry.path).parent_path().native());
    const std::wstring dryMark = L"（试运行）";
    switch (step.kind) {
    case Step::Kind::Nothing:
        return UndoResult::Nothing;
    case Step::Kind::Stay:
        Say(L"保留" +
            std::wstring(entry.action == JournalAction::Move ||
                                 entry.action == JournalAction::Rewrite
                             ? L"文件 "
                             : L"文件夹 ") +
            QuotedPath(entry.action == JournalAction::Move ? entry.destination : entry.path) +
            L"：" + step.reason);
        return UndoResult::Stayed;
    case Step::Kind::AlreadyBack:
        Say(backLine + L" 成功");
        return UndoResult::Back;
    case Step::Kind::MoveBack:
    case Step::Kind::DropCopy: {
        if (m_dryRun) {
            Say(backLine + dryMark);
            return UndoResult::Back;
        }
        const std::error_code ec =
            step.kind == Step::Kind::MoveBack
                ? MoveBack(entry)
                : platform::RemoveDuplicate(fs::path(entry.destination), fs::path(entry.path));
        if (ec == std::errc::no_such_file_or_directory && step.kind == Step::Kind::MoveBack &&
            !platform::PathExists(fs::path(entry.path).parent_path())) {
            Say(L"保留文件 " + QuotedPath(entry.destination) + L"：" + kNoFolder);
            return UndoResult::Stayed;
        }
        if (ec) {
            Say(backLine + L" 失败：" +
                platform::Utf8ToWide(ec.message(), platform::InvalidUtf8::Replace));
            return UndoResult::Stayed;
        }
        Say(backLine + L" 成功");
        return UndoResult::Back;
    }
    case Step::Kind::Restore: {
        const std::wstring line = L"还原附属文件 " + QuotedPath(entry.path) + L" 的内容";
        if (m_dryRun) {
            Say(line + dryMark);
            return UndoResult::Back;
        }
        return Report(line, !rewriteundo::Restore(entry), UndoResult::Back);
    }
    case Step::Kind::MakeFolder: {
        const std::wstring line = L"重建文件夹 " + QuotedPath(entry.path);
        if (m_dryRun) {
            m_dryMade.insert(entry.path);
            Say(line + dryMark);
            return UndoResult::Made;
        }
        const bool made = platform::CreateOneFolder(fs::path(entry.path)) ||
                          platform::PathExists(fs::path(entry.path));
        return Report(line, made, UndoResult::Made);
    }
    case Step::Kind::RemoveFolder: {
        const std::wstring line = L"删除文件夹 " + QuotedPath(entry.path);
        if (m_dryRun) {
            Say(line + dryMark);
            return UndoResult::Removed;
        }
        // A folder held open could not be removed on every system.
        m_backFolder = platform::CFolder();
        m_backFolderPath.clear();
        if (!platform::RemoveEmptyFolder(fs::path(entry.path))) {
            Say(L"保留文件夹 " + QuotedPath(entry.path) + L"：" + kNotEmpty);
            return UndoResult::Stayed;
        }
        Say(line + L" 成功");
        return UndoResult::Removed;
    }
    }
    return UndoResult::Nothing;
}

UndoResult CUndoRun::Report(const std::wstring& line, bool succeeded, UndoResult result) {
    Say(line + (succeeded ? L" 成功" : L" 失败"));
    return succeeded ? result : UndoResult::Stayed;
}

UndoOutcome CUndoRun::Run(bool dryRun) {
    m_dryRun = dryRun;
    CJournalWriter journal;
    const std::error_code held = Hold(journal, m_run, dryRun);
    if (held == std::errc::device_or_resource_busy) {
        Say(kRunGoingOn);
        return UndoOutcome::RunGoingOn;
    }
    if (held) {
        Say(L"无法写入整理记录 " + QuotedPath(m_run.file.native()) + L"，撤销已中止");
        return UndoOutcome::JournalFailed;
    }
    if (m_run.IsUndone()) {
        Say(L"此次整理已撤销，无需再做");
        return UndoOutcome::AlreadyUndone;
    }
    Say(L"开始撤销整理 " + QuotedPath(m_run.file.native()));
    const auto total = static_cast<std::int32_t>(m_run.entries.size());
    if (!dryRun) {
        RemoveAbandonedCopies();
    }
    for (auto it = m_run.entries.rbegin(); it != m_run.entries.rend(); ++it) {
        const JournalEntry& entry = *it;
        Report(static_cast<std::int32_t>(it - m_run.entries.rbegin()), total);
        if (entry.undo != UndoResult::None && entry.undo != UndoResult::Stayed) {
            continue;
        }
        const Step step = Examine(entry);
        const bool changes = step.kind != Step::Kind::Nothing && step.kind != Step::Kind::Stay &&
                             step.kind != Step::Kind::AlreadyBack;
        if (!dryRun && changes && !journal.UndoIntent(entry.id)) {
            Say(L"整理记录写入失败，撤销已中止");
            return UndoOutcome::JournalFailed;
        }
        const UndoResult result = Carry(entry, step);
        if (entry.action == JournalAction::Move && !entry.companion && result == UndoResult::Back) {
            ++m_back;
        }
        if (result == UndoResult::Stayed) {
            ++m_stayed;
        }
        if (!dryRun) {
            journal.UndoDone(entry.id, result);
        }
    }
    if (!dryRun) {
        journal.UndoEnd();
        if (journal.Finish()) {
            Say(L"整理记录写入失败，撤销已中止");
            return UndoOutcome::JournalFailed;
        }
    }
    Report(total, total);
    Say(L"移回文件数:" + std::to_wstring(m_back));
    if (m_stayed > 0) {
        Say(L"撤销未全部完成，留在原处:" + std::to_wstring(m_stayed));
        return UndoOutcome::Partial;
    }
    Say(L"撤销完毕");
    return UndoOutcome::Complete;
}
