#pragma once

#include <QDialog>

// What the three step pages of the wizard share: made from a template as a
// hidden window owned by the main window, lying exactly over it, and closing
// the whole program when the user closes the page.
class CStepPage : public QDialog {
    Q_OBJECT

public:
    explicit CStepPage(QWidget* owner);

protected:
    // Builds the page from its template, sets the program's icon and places
    // the page over its owner. Returns false when the template is missing.
    bool CreatePage(int templateId);
    // Escape must not leave the program running with no window on screen,
    // so a page ignores it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOverOwner();
};
