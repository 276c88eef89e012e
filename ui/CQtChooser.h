#pragma once

#include "ui/CChooser.h"

// Qt's own file dialogs (not the desktop's), so that they look the same
// everywhere, are reachable through the accessibility interface, and accept a
// path typed into their name field.
class CQtChooser : public CChooser {
public:
    std::optional<QString> OpenFile(QWidget* owner, const QString& title,
                                    const QStringList& filters,
                                    const QString& defaultSuffix) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& title) override;
};
