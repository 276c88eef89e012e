/*
 * Runs the introduction window and hands over to the wizard's pages. The constructor builds the
 * controls, the About item, the picture and the pages; DoModal then shows the window and waits in
 * a local event loop. OnStart only hides the window, so that loop goes on while the pages are up,
 * until done ends it.
 */
#include "app/CTunebriskDlg.h"

#include "about/CAboutDlg.h"
#include "app/CSystemMenu.h"
#include "res/CResources.h"
#include "res/CStringTable.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kPictureWidth = 436;
constexpr int kPictureHeight = 160;
constexpr QPoint kPictureAt{20, 20};
constexpr int kBlendLevel = 50;

} // namespace

CTunebriskDlg::CTunebriskDlg(QWidget* parent)
    : QDialog(parent),
      m_picture(new CPlasmaPicture(kPictureWidth, kPictureHeight, kPictureAt, this)),
      m_sourcesPage(this), m_settingsPage(this), m_runPage(this),
      m_icon(CResources::LoadIcon(ResourceId::AppIcon)) {
    OnInitDialog();
}

CTunebriskDlg::~CTunebriskDlg() = default;

void CTunebriskDlg::OnInitDialog() {
    CDialogBuilder::Build(ResourceId::MainDialog, *this);
    if (auto* start = CDialogBuilder::Control<QPushButton>(*this, ControlId::Start)) {
        connect(start, &QPushButton::clicked, this, &CTunebriskDlg::OnStart);
    }
    AddAboutItem();
    const QImage picture = CResources::LoadBitmap(ResourceId::IntroBitmap);
    m_picture->Create(picture, kBlendLevel);
    m_picture->Start();
    setWindowIcon(m_icon);
    // The window is placed before the pages are made, so that they all share its rectangle.
    CentreOnScreen();
    m_sourcesPage.Create();
    m_settingsPage.Create();
    m_runPage.Create();
}

// m_systemMenu is set only at the end: it stays null when the text is empty or the system menu
// took the item, and contextMenuEvent then pops up nothing.
void CTunebriskDlg::AddAboutItem() {
    const QString text = CStringTable::Load(ResourceId::AboutMenuString);
    if (text.isEmpty()) {
        return;
    }
    if (CSystemMenu::AppendAboutItem(*this, text, [this] { OnAbout(); })) {
        return;
    }
    // Desktops on X11 and Wayland let no program extend a window's system
    // menu, so the About item lives in the window's context menu instead.
    m_systemMenu = new QMenu(this);
    QAction* about = m_systemMenu->addAction(text);
    connect(about, &QAction::triggered, this, &CTunebriskDlg::OnAbout);
}

void CTunebriskDlg::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // In a 1920 x 1080 area at 0,0 the centre is 959,539, so a 500 x 400 window goes to 709,339.
    move(area.center() - QPoint(width() / 2, height() / 2));
}

int CTunebriskDlg::DoModal() {
    // QDialog::exec would return as soon as OnStart hides the window; this loop waits for finished
    // alone.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    return result();
}

void CTunebriskDlg::OnTimer() {
    m_picture->Tick();
}

void CTunebriskDlg::OnStart() {
    // showEvent starts the animation again if the window comes back.
    m_picture->Stop();
    hide();
    m_sourcesPage.show();
}

void CTunebriskDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

// Accept and reject end here too. StopRun comes first, before finished lets DoModal return.
void CTunebriskDlg::done(int result) {
    m_runPage.StopRun();
    QDialog::done(result);
}

void CTunebriskDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_picture->Start();
}

void CTunebriskDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (m_systemMenu) {
        m_systemMenu->popup(event->globalPos());
    }
    event->accept();
}
