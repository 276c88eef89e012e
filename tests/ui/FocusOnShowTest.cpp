#include "ui/CFocusOnShow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 5000;

// Whether a shown window is activated at all depends on the desktop (a
// window manager, or none); this offscreen test sees what is done inside
// the window: the default button, not the first control of the focus
// chain, holds the focus, so that Enter and Space answer with it.
TEST(FocusOnShow, GivesTheDefaultButtonTheFocus) {
    CFocusOnShow focus(nullptr);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(ok);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kWaitMs));
    EXPECT_EQ(QApplication::focusWidget(), ok);
}

} // namespace
