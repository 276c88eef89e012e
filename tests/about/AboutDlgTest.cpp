/*
 * Exercises the about box through its real widgets: its texts, its animated picture, its two link
 * buttons and its OK button. Each test opens a CAboutDlg on the fixture's owner widget and finds
 * buttons by control id. Frames are advanced by calling OnTimer directly and compared as pixel
 * vectors, so no test waits for real time. The addresses are caught by registering a recorder as
 * Qt's URL handler.
 */
#include "about/AboutLinks.h"
#include "about/CAboutDlg.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Reads the bits as one unbroken block of width times height pixels. A picture without bits gives
// an empty vector.
std::vector<std::uint32_t> Pixels(const CDIBSectionLite& picture) {
    const std::uint32_t* bits = picture.GetBits();
    return bits ? std::vector<std::uint32_t>(bits, bits + picture.GetWidth() * picture.GetHeight())
                : std::vector<std::uint32_t>{};
}

} // namespace

// Takes the addresses the box hands to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Qt calls this by the name given to setUrlHandler, so it has to stay a slot called Open that
    // takes a QUrl.
    void Open(const QUrl& url) { opened << url; }
};

namespace {

class AboutBox : public testing::Test {
protected:
    QWidget m_owner;
};

TEST_F(AboutBox, ShowsItsTextsAndButtons) {
    CAboutDlg box(&m_owner);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于 Tunebrisk 0.3"));
    const auto* ok = CDialogBuilder::Control<QPushButton>(box, ControlId::Ok);
    const auto* page = CDialogBuilder::Control<QPushButton>(box, ControlId::AuthorPage);
    const auto* mail = CDialogBuilder::Control<QPushButton>(box, ControlId::AuthorMail);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(page->text(), QStringLiteral("作者博客"));
    EXPECT_EQ(mail->text(), QStringLiteral("联系作者"));
    EXPECT_TRUE(box.IsAnimating());
}

TEST_F(AboutBox, EveryOpeningStartsFromTheSameFirstFrame) {
    std::vector<std::uint32_t> still;
    std::vector<std::uint32_t> firstOpening;
    {
        // The inner scope destroys the first box before the second is made. The five extra ticks
        // carry it well past its first frame, so animation state surviving between boxes would
        // show up as a difference.
        CAboutDlg box(&m_owner);
        still = Pixels(box.GetShownPicture());
        box.OnTimer();
        firstOpening = Pixels(box.GetShownPicture());
        for (int tick = 0; tick < 5; ++tick) {
            box.OnTimer();
        }
    }
    CAboutDlg box(&m_owner);
    box.OnTimer();
    const std::vector<std::uint32_t> secondOpening = Pixels(box.GetShownPicture());
    // Two empty vectors would compare equal, so the size, 25000 pixels, is settled first.
    ASSERT_EQ(firstOpening.size(), 250u * 100u);
    EXPECT_NE(firstOpening, still) << "the first tick blended nothing";
    EXPECT_EQ(secondOpening, firstOpening);
}

TEST_F(AboutBox, LinkButtonsHandTheirAddressesToTheDesktopAndStayOpen) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "Open");
    CAboutDlg box(&m_owner);
    box.show();
    CDialogBuilder::Control<QPushButton>(box, ControlId::AuthorPage)->click();
    CDialogBuilder::Control<QPushButton>(box, ControlId::AuthorMail)->click();
    // The handlers are process-wide and point at the local recorder. They are removed before the
    // first ASSERT, which could otherwise leave the test with them still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl(QString::fromUtf8(AboutLinks::kWebPage)));
    EXPECT_EQ(recorder.opened[1], QUrl(QString::fromUtf8(AboutLinks::kMailAddress)));
    EXPECT_EQ(recorder.opened[1].scheme(), QStringLiteral("mailto"));
}

TEST_F(AboutBox, OkClosesTheBox) {
    CAboutDlg box(&m_owner);
    box.show();
    CDialogBuilder::Control<QPushButton>(box, ControlId::Ok)->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace

#include "AboutDlgTest.moc"
