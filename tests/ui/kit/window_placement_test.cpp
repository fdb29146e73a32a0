// Where windows open: the fit inside the screen's available area as a table, and
// a dialog larger than the (offscreen) screen shown from its owner.
#include "ui/kit/window_placement.h"

#include "ui/kit/dialog_title_bar.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, FitsTheScreenAndCentresOnTheOwner)
{
    const QRect available(0, 30, 1280, 770); // a 1280x800 screen under a 30-pixel panel
    const QMargins frame(1, 24, 1, 1);
    const QRect owner(100, 100, 800, 600);
    const struct {
        const char* name;
        QSize size, minimum;
        QPoint framePos;
        std::optional<QRect> centreOn;
        QPoint expectedPos;
        QSize expectedSize;
    } cases[] = {
        {"fits, centred on its owner", {400, 300}, {100, 100}, {0, 0}, owner, {299, 237}, {400, 300}},
        {"too tall: shrinks, top on the screen", {1120, 780}, {900, 680}, {0, 0}, QRect(240, 100, 800, 600), {79, 30},
            {1120, 745}},
        {"too wide and tall: shrinks to the area", {1600, 1000}, {200, 200}, {0, 0}, owner, {0, 30}, {1278, 745}},
        {"its minimum is larger: top-left stays in reach", {1600, 1000}, {1400, 900}, {0, 0}, owner, {0, 30},
            {1400, 900}},
        {"placed by its owner: kept", {400, 300}, {100, 100}, {500, 200}, std::nullopt, {500, 200}, {400, 300}},
        {"placed above the top and off the right: moved in", {400, 300}, {100, 100}, {1100, -50}, std::nullopt,
            {878, 30}, {400, 300}},
        {"owner near the bottom: moved up", {400, 300}, {100, 100}, {0, 0}, QRect(0, 600, 400, 200), {0, 475},
            {400, 300}},
    };
    for (const auto& c : cases) {
        const WindowPlacement::Fit fit =
            WindowPlacement::fit(available, frame, c.size, c.minimum, c.framePos, c.centreOn);
        EXPECT_EQ(fit.framePos, c.expectedPos) << c.name;
        EXPECT_EQ(fit.size, c.expectedSize) << c.name;
    }
}

// The offscreen screen is smaller than the dialog asks for: shown from its
// owner, it opens inside the available area, centred on the owner where it can.
TEST(WindowPlacement, ADialogOpensInsideTheScreen)
{
    QWidget owner;
    ASSERT_NE(owner.screen(), nullptr);
    const QRect available = owner.screen()->availableGeometry();
    owner.setGeometry(available.adjusted(available.width() / 4, available.height() / 4, -available.width() / 4,
        -available.height() / 4));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"larger than the screen", available.size() + QSize(320, 180)},
        {"taller than the screen", QSize(available.width() / 2, available.height() + 100)},
        {"small", available.size() / 2}, // wide enough for its title, which would widen it
    };
    for (const auto& c : cases) {
        DialogTitleBar dialog(&owner, Qt::Dialog);
        dialog.setMinimumSize(100, 100);
        dialog.resize(c.size);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.name;
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << c.name << " frame " << frame.x() << "," << frame.y() << " "
                                               << frame.width() << "x" << frame.height();
        // Shrunk only as far as the screen asks, with room for its frame.
        const QSize decoration = frame.size() - dialog.size();
        EXPECT_EQ(dialog.size(), c.size.boundedTo(available.size() - decoration)) << c.name;
        // Centred on the owner along each axis where the screen leaves room.
        if (frame.width() < available.width())
            EXPECT_LE(std::abs(frame.center().x() - owner.frameGeometry().center().x()), 1) << c.name;
        if (frame.height() < available.height())
            EXPECT_LE(std::abs(frame.center().y() - owner.frameGeometry().center().y()), 1) << c.name;
    }
}

} // namespace
