/*
 * Fills an About box from a dialog resource, connects its two buttons to addresses that are opened
 * through the desktop, and starts a plasma animation over a bitmap. The constructor does all of
 * this, so a box is ready to be shown once it is built. The picture is a child of the box, which
 * deletes it.
 */
#include "about/CAboutDlg.h"

#include "about/AboutLinks.h"
#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr int kPictureWidth = 250;
constexpr int kPictureHeight = 100;
constexpr QPoint kPictureAt{5, 5};
constexpr int kBlendLevel = 50;

void OpenAddress(const char* address) {
    // A missing browser or mail program is not the box's concern.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent),
      m_picture(new CPlasmaPicture(kPictureWidth, kPictureHeight, kPictureAt, this)) {
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog() {
    CDialogBuilder::Build(ResourceId::AboutBox, *this);
    // A box without this button goes without the connection; the remaining steps still run.
    if (auto* button = CDialogBuilder::Control<QPushButton>(*this, ControlId::AuthorPage)) {
        connect(button, &QPushButton::clicked, this, &CAboutDlg::OnAuthorPage);
    }
    if (auto* button = CDialogBuilder::Control<QPushButton>(*this, ControlId::AuthorMail)) {
        connect(button, &QPushButton::clicked, this, &CAboutDlg::OnAuthorMail);
    }
    const QImage picture = CResources::LoadBitmap(ResourceId::AboutBitmap);
    m_picture->Create(picture, kBlendLevel);
    m_picture->Start();
}

void CAboutDlg::OnAuthorPage() {
    OpenAddress(AboutLinks::kWebPage);
}

void CAboutDlg::OnAuthorMail() {
    OpenAddress(AboutLinks::kMailAddress);
}
