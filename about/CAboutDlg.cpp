#include "about/CAboutDlg.h"

#include "about/AboutLinks.h"
#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "res/ui/CDialogBuilder.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QUrl>

namespace {

constexpr int kPictureWidth = 250;
constexpr int kPictureHeight = 100;
constexpr QPoint kPictureAt{5, 5};
constexpr int kTickMs = 40;
constexpr int kBlendLevel = 50;

void OpenAddress(const char* address) {
    // A missing browser or mail program is not the box's concern.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_picture(kPictureWidth, kPictureHeight, kPictureAt) {
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog() {
    CDialogBuilder::Build(ResourceId::AboutBox, *this);
    if (auto* button = CDialogBuilder::Control<QPushButton>(*this, ControlId::AuthorPage)) {
        connect(button, &QPushButton::clicked, this, &CAboutDlg::OnAuthorPage);
    }
    if (auto* button = CDialogBuilder::Control<QPushButton>(*this, ControlId::AuthorMail)) {
        connect(button, &QPushButton::clicked, this, &CAboutDlg::OnAuthorMail);
    }
    const QImage picture = CResources::LoadBitmap(ResourceId::AboutBitmap);
    m_picture.Create(picture, kBlendLevel);
    m_timer.start(kTickMs, this);
}

void CAboutDlg::OnTimer() {
    if (m_picture.Tick()) {
        update(m_picture.GetRect());
    }
}

void CAboutDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        OnTimer();
    }
    QDialog::timerEvent(event);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    m_picture.Draw(painter);
}

void CAboutDlg::OnAuthorPage() {
    OpenAddress(AboutLinks::kWebPage);
}

void CAboutDlg::OnAuthorMail() {
    OpenAddress(AboutLinks::kMailAddress);
}
