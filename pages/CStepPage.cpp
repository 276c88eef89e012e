#include "pages/CStepPage.h"

#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "res/ui/CDialogBuilder.h"

#include <QCloseEvent>

CStepPage::CStepPage(QWidget* owner) : QDialog(owner) {}

bool CStepPage::CreatePage(int templateId) {
    if (!CDialogBuilder::Build(templateId, *this)) {
        return false;
    }
    setWindowIcon(CResources::LoadIcon(ResourceId::AppIcon));
    PlaceOverOwner();
    return true;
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

void CStepPage::closeEvent(QCloseEvent* event) {
    // Closing a page is the owner's cancel command: it ends the program.
    if (auto* owner = qobject_cast<QDialog*>(parentWidget())) {
        owner->reject();
    }
    hide();
    event->accept();
}
