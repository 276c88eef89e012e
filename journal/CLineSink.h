#pragma once

#include <string>

// Where log lines go, one at a time: the run page's log or standard output.
// An undo writes only lines; a sort also tells of its failed moves
// (engine/CLogSink.h).
class CLineSink {
public:
    virtual ~CLineSink() = default;
    virtual void PostLogLine(const std::wstring& line) = 0;
};
