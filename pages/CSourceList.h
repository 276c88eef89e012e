#pragma once

#include <QString>

// The rows of the sources list, as a run reads them on the user-interface
// thread. A row that does not exist reads as an empty path of the file kind;
// any nonzero kind flag is a folder.
class CSourceList {
public:
    virtual int GetSourceCount() const = 0;
    virtual QString GetSourcePath(int row) const = 0;
    virtual int GetSourceKind(int row) const = 0;

protected:
    ~CSourceList() = default;
};
