#pragma once

#include <QDialog>
#include <functional>

class CWizardOwner;
class QPushButton;

// What the three step pages of the wizard share: made from a template as a
// hidden window owned by the main window, lying exactly over it, and closing
// the whole program when the user closes the page.
class CStepPage : public QDialog {
    Q_OBJECT

public:
    explicit CStepPage(QWidget* owner);

    // The button the template gives this id; nullptr when there is none.
    QPushButton* GetButton(int controlId) const;

protected:
    // Builds the page from its template, sets the program's icon and places
    // the page over its owner. Returns false when the template is missing.
    bool CreatePage(int templateId);
    // The window that owns the pages, or nullptr for a page made on its own.
    CWizardOwner* GetOwner() const;
    // Hides this page and shows next in its place.
    void MoveTo(QWidget& next);
    // A refused move: an error box owned by the page, which stays as it is.
    void ShowError(const QString& text);
    // Connects the button with the given id to handler.
    template <class Page> void OnClicked(int controlId, void (Page::*handler)()) {
        if (QPushButton* button = GetButton(controlId)) {
            Connect(button, [this, handler] { (static_cast<Page*>(this)->*handler)(); });
        }
    }

    // Escape must not leave the program running with no window on screen,
    // so a page ignores it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceOverOwner();
    void Connect(QPushButton* button, std::function<void()> handler);
};
