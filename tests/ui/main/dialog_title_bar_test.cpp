// The dialog base: Escape neither closes nor rejects; Return clicks the default button.
#include "ui/main/dialog_title_bar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Shows a dialog holding one default button, sends it Escape and then Return, and counts the
// signals that follow. Escape goes first, so the Return step also proves that the dialog is still
// usable after it.
TEST(DialogTitleBar, EscapeIsSwallowedReturnClicksDefault)
{
    DialogTitleBar dialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto* layout = new QVBoxLayout(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(ok);
    QSignalSpy clicked(ok, &QPushButton::clicked);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // QDialog's stock Escape handling calls reject(), which emits both rejected and finished, so
    // both counters have to stay at zero.
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_EQ(finished.count(), 0);

    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}
