#pragma once

#include <string>

// Where the engine's per-file log lines go. The GUI forwards them to its run
// page without blocking the worker; the console front end prints them.
class CLogSink {
public:
    virtual ~CLogSink() = default;
    virtual void PostLogLine(const std::wstring& line) = 0;
};
