#pragma once

#include <QString>

// The settings a run reads, on the user-interface thread.
class CRunSettings {
public:
    // The folder rule: the first level alone when the second is "No", else
    // both joined by "|"; empty when a level has no selection.
    virtual QString GetFolderRule() const = 0;
    virtual QString GetRenameRule() const = 0;
    virtual QString GetTargetFolder() const = 0;
    // True when the first entry, "ID3v2 > ID3v1", is selected.
    virtual bool IsId3v2First() const = 0;
    // True when "同时移动封面、歌词等附属文件" is checked; unchecked at start.
    virtual bool IsMovingCompanions() const = 0;

protected:
    ~CRunSettings() = default;
};
