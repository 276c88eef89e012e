#include "pages/CStepPage.h"

#include "pages/CWizardOwner.h"
#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

CStepPage::CStepPage(QWidget* owner) : QDialog(owner) {}

bool CStepPage::CreatePage(int templateId) {
    if (!CDialogBuilder::Build(templateId, *this)) {
        return false;
    }
    setWindowIcon(CResources::LoadIcon(ResourceId::AppIcon));
    PlaceOverOwner();
    return true;
}

QPushButton* CStepPage::GetButton(int controlId) const {
    return CDialogBuilder::Control<QPushButton>(*this, controlId);
}

CWizardOwner* CStepPage::GetOwner() const {
    return dynamic_cast<CWizardOwner*>(parentWidget());
}

void CStepPage::MoveTo(QWidget& next) {
    hide();
    next.show();
}

void CStepPage::ShowError(const QString& text) {
    MessageBoxes::ShowError(this, text);
}

void CStepPage::Connect(QPushButton* button, std::function<void()> handler) {
    connect(button, &QPushButton::clicked, this, std::move(handler));
}

void CStepPage::PlaceOverOwner() {
    // The page takes its owner's size and place, not its template's, so that
    // the pages replace one another and the main window on one spot. Later
    // showing never moves a page.
    const QWidget* owner = parentWidget();
    if (!owner) {
        return;
    }
    setFixedSize(owner->size());
    move(owner->pos());
}

void CStepPage::reject() {}

void CStepPage::keyPressEvent(QKeyEvent* event) {
    // A page has no default button: Enter presses a push button that has the
    // focus, and elsewhere does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isEnabled()) {
            button->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CStepPage::closeEvent(QCloseEvent* event) {
    // Closing a page is the owner's cancel command: it ends the program.
    if (auto* owner = qobject_cast<QDialog*>(parentWidget())) {
        owner->reject();
    }
    hide();
    event->accept();
}
