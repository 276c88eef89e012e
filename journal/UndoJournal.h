#pragma once

#include "journal/CUndoRun.h"

#include <filesystem>

class CLineSink;

// Takes back the run whose journal file is given, as the console's undo
// does, with every line to log and the progress to progress. A file that is
// not a run's journal changes nothing: a line says so and the undo ends as
// JournalFailed.
UndoOutcome UndoJournal(const std::filesystem::path& journal, CLineSink& log,
                        CUndoRun::Progress progress = {});
