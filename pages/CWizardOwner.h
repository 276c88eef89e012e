#pragma once

class CRunSettings;
class CSourceList;
class QWidget;

// What the step pages ask of the window that owns them. A page reaches the
// other pages only through their owner, and only for what it needs of them:
// a window to move to, the sources and settings a run reads. No page knows
// another page's class, so none depends on another.
class CWizardOwner {
public:
    // The pages' windows, to move from one to another.
    virtual QWidget& GetSourcesWindow() = 0;
    virtual QWidget& GetSettingsWindow() = 0;
    virtual QWidget& GetRunWindow() = 0;
    // What a run reads from the first two pages.
    virtual const CSourceList& GetSources() = 0;
    virtual const CRunSettings& GetRunSettings() = 0;
    // Gives the run page's start button its caption for a new run.
    virtual void PrepareRunPage() = 0;

protected:
    ~CWizardOwner() = default;
};
