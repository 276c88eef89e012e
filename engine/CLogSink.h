#pragma once

#include "journal/CLineSink.h"

#include <string>

struct MoveOutcome;
struct TrackEntry;

// Where the engine's per-file log lines go. The GUI forwards them to its run
// page without blocking the worker; the console front end prints them.
class CLogSink : public CLineSink {
public:
    // Told, after its log line, of each file that stayed at its source
    // because neither its planned place nor the fallback took it; the
    // outcome says why.
    virtual void OnMoveFailed(const TrackEntry& /*entry*/, const MoveOutcome& /*outcome*/) {}
};
