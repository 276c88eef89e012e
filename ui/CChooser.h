#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The file and folder choosers the pages open. The program uses the real
// dialogs; tests put their own answers in their place.
class CChooser {
public:
    virtual ~CChooser() = default;

    // One existing file. filters are given as "name (pattern)", the first one
    // active; defaultSuffix is appended to a name typed without one. Nothing
    // when the user cancels.
    virtual std::optional<QString> OpenFile(QWidget* owner, const QString& title,
                                            const QStringList& filters,
                                            const QString& defaultSuffix) = 0;
    // One folder, by its full path; nothing when the user cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* owner, const QString& title) = 0;

    // The chooser the pages use: the real dialogs unless replaced.
    static CChooser& Current();
    // Puts chooser in place of the current one (nullptr restores the real
    // dialogs) and returns the one it replaced.
    static CChooser* Replace(CChooser* chooser);
};
