// The dialog base: Escape neither closes nor rejects; Return clicks the default button.
#include "ui/kit/dialog_title_bar.h"
#include "ui/kit/title_fit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_EQ(finished.count(), 0);

    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

// A short title ("Save view" beside the application's name) is drawn whole: the
// dialog opens wider than its title in the title font; a title changed while shown
// widens it, a wide dialog keeps its width, and no title makes it wider than the screen.
TEST(DialogTitleBar, OpensWideEnoughForTheWholeTitle)
{
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vextora Client \u00B7 v14.3.0"));
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const auto shownWidth = [&](const QString& title) {
        return QFontMetrics(titleFont).horizontalAdvance(title + QStringLiteral(" \u2014 Vextora Client \u00B7 v14.3.0"));
    };
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();

    const struct {
        const char* title;
        int fixedWidth; // 0: the dialog's own size
    } cases[] = {
        {"Save view", 0},
        {"OSD Setting - 127.0.0.1", 0},
        {"Save view", 600}, // within the 800-wide test screen
    };
    for (const auto& c : cases) {
        DialogTitleBar dialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
        dialog.setWindowTitle(QString::fromUtf8(c.title));
        if (c.fixedWidth > 0)
            dialog.resize(c.fixedWidth, 100);
        ASSERT_LT(dialog.sizeHint().width(), shownWidth(dialog.windowTitle())) << c.title;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_GT(dialog.width(), shownWidth(dialog.windowTitle())) << c.title;
        if (c.fixedWidth > 0) {
            EXPECT_EQ(dialog.width(), c.fixedWidth);
        }
    }

    // The text prompt ("Save view"), which lays itself out when first shown.
    {
        QInputDialog prompt;
        prompt.setWindowTitle(QStringLiteral("Save view"));
        prompt.setLabelText(QStringLiteral("Name:"));
        keepTitleWhole(prompt);
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        EXPECT_GT(prompt.width(), shownWidth(prompt.windowTitle())) << "the text prompt";
    }

    DialogTitleBar dialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QStringLiteral("Save view"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString longer = QStringLiteral("Network settings - vx-sim (LAN) \u00B7 127.0.0.1");
    dialog.setWindowTitle(longer);
    EXPECT_GT(dialog.width(), std::min(shownWidth(longer), screenWidth - 160));
    dialog.setWindowTitle(QString(400, QLatin1Char('W')));
    EXPECT_LE(dialog.width(), screenWidth);
    QGuiApplication::setApplicationDisplayName(savedName);
}
