#pragma once

#include "engine/CCompanionPlan.h"
#include "engine/CTargetFileSystem.h"
#include "engine/CompanionOutcome.h"

#include <filesystem>
#include <functional>

class CMoveDecision;
class CJournalWriter;

// Carries out the companion steps after the songs have moved, over the same
// file system and the same folders as the songs' moves, so a companion is
// moved as a song is: never replacing anything, journalled when the run
// keeps a journal, simulated in a dry run. A name taken by a file of the same
// bytes counts as the companion being there already, and the source copy is
// left alone. An artwork folder goes file by file into a folder of its name
// that must not exist yet, and its emptied source folders are removed. A
// moved cue sheet or playlist has its names of moved songs brought up to
// date, its former bytes written into the journal first.
class CCompanionMover {
public:
    using Report = std::function<void(const CompanionOutcome&)>;
    using KeepGoing = std::function<bool()>;

    // A dry run (dryRun set) changes no file: only the file system's moves,
    // which the simulated one keeps in memory.
    CCompanionMover(CTargetFileSystem& fileSystem, CMoveDecision& decision, CJournalWriter* journal,
                    bool dryRun, Report report);

    // Every step in order, until keepGoing says no.
    void Run(CCompanionPlan& plan, const KeepGoing& keepGoing);

private:
    void MoveFile(const CCompanionPlan::Step& step, CCompanionPlan& plan);
    void MoveFolder(const CCompanionPlan::Step& step);
    bool MoveTree(const std::filesystem::path& source, CTargetFileSystem::Folder folder);
    bool RemoveEmptied(const std::filesystem::path& folder);
    void UpdateNames(const CompanionOutcome& moved, CCompanionPlan& plan);
    bool WriteOver(const std::filesystem::path& path, const std::string& oldBytes,
                   const std::string& newBytes);

    CTargetFileSystem& m_fileSystem;
    CMoveDecision& m_decision;
    CJournalWriter* m_journal;
    bool m_dryRun;
    Report m_report;
};
