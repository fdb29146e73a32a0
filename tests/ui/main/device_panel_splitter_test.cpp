// The device panel splitter driven by mouse events on its grip: a click hides or
// shows the panel, a drag resizes it within its bounds and remembers the width.
#include "ui/main/device_panel_splitter.h"

#include "app/app_settings.h"
#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a DevicePanelSplitter in a small window with hand-made mouse events and checks the
// panel's width, the look of the grip and the stored setting. Workspace builds the widgets and
// turns global x positions into events. This key is written when a drag ends at a new width, but
// not by a click or in mid-drag, so its presence tells the gestures apart. Tests that need a
// stored width set it after creating the AppTestEnv and before the Workspace, because the splitter
// takes it up when it is set up.
const QString kWidthKey = QStringLiteral("liveWorkspace/v1/devicePanelWidth");

// A window laid out like the main window's workspace row: the panel (310 px
// minimum) and the content whose left edge is the 10 px grip.
struct Workspace {
    // The two minimums reach the splitter by different routes: contentMinimum is set on the
    // content itself, while contentHintMinimum sits on the inner video widget and shows only in
    // the size hint of the row layout, as the 10 px grip plus that value.
    explicit Workspace(int width, int contentMinimum = 0, int contentHintMinimum = 0)
    {
        panel = new QWidget;
        panel->setMinimumWidth(310);
        content = new QWidget;
        content->setMinimumWidth(contentMinimum);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        grip = new QPushButton(content);
        grip->setFixedWidth(10);
        row->addWidget(grip);
        auto* video = new QWidget(content);
        video->setMinimumWidth(contentHintMinimum);
        row->addWidget(video, 1);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Panel and content are created without a parent and become the splitter's widgets 0 and
        // 1. The window owns the splitter, so the whole tree goes with it.
        splitter = new DevicePanelSplitter(panel, content, grip, &window);
        layout->addWidget(splitter);
        window.resize(width, 500);
        window.show();
        // Widths are compared by the pixel, so the window has to be laid out and on screen before
        // a test reads them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void resize(int width)
    {
        window.resize(width, 500);
        // Lets the layout settle at the new size before the caller reads a width.
        QApplication::processEvents();
    }

    // The local point stays in the middle of the grip while the global x changes, so the distance
    // of a drag can be read only from the global position. The grip itself travels with the
    // panel's edge.
    void send(QEvent::Type type, qreal globalX, Qt::MouseButtons buttons)
    {
        const QPointF local(5, grip->height() / 2.0);
        const QPointF global(globalX, 100);
        // In Qt a move event has no button of its own; the one held down is reported in buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &event);
    }
    // Press at x, move through every point, release at the last one.
    void drag(std::initializer_list<qreal> path)
    {
        // The path must not be empty. Its first point is used twice, for the press and for a move
        // of zero length: {500, 509} gives a press at 500, moves to 500 and 509, and a release at
        // 509.
        const qreal start = *path.begin();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        qreal last = start;
        for (qreal x : path) {
            send(QEvent::MouseMove, x, Qt::LeftButton);
            last = x;
        }
        send(QEvent::MouseButtonRelease, last, Qt::NoButton);
    }

    // Held by value and root of the tree; the pointers below refer to its descendants and are
    // valid as long as it lives.
    QWidget window;
    QWidget* panel;
    QWidget* content;
    QPushButton* grip;
    DevicePanelSplitter* splitter;
};

// QIcon has no comparison operator, so both icons are rendered at the same size and compared pixel
// by pixel.
bool sameIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(QSize(8, 85)).toImage() ==
        QIcon(QStringLiteral(":/res/Resources/") + QLatin1String(resource)).pixmap(QSize(8, 85)).toImage();
}

TEST(DevicePanelSplitter, SetUp)
{
    vxtest::AppTestEnv env;
    Workspace ws(1200);
    EXPECT_EQ(ws.splitter->objectName(), QStringLiteral("devicePanelSplitter"));
    EXPECT_EQ(ws.splitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(ws.splitter->handleWidth(), 0);
    EXPECT_FALSE(ws.splitter->childrenCollapsible());
    EXPECT_EQ(ws.panel->maximumWidth(), 680);
    EXPECT_EQ(ws.splitter->widget(0), ws.panel);
    EXPECT_EQ(ws.splitter->widget(1), ws.content);
    // The splitter's own handle has no width and lets mouse events through, which leaves the grip
    // button inside the content as the place where dragging happens.
    EXPECT_TRUE(ws.splitter->handle(1)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(ws.grip->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(ws.panel->width(), 310) << "the minimum when nothing is stored";
    EXPECT_EQ(ws.grip->toolTip(), QStringLiteral("Drag to resize the device panel. Click to hide it."));
    EXPECT_EQ(ws.grip->accessibleName(), QStringLiteral("Show or hide the device panel"));
    EXPECT_EQ(ws.grip->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(sameIcon(ws.grip->icon(), "leftarrow.png"));
}

TEST(DevicePanelSplitter, ClickTogglesWithoutStoring)
{
    vxtest::AppTestEnv env;
    Workspace ws(1200);
    QTest::mouseClick(ws.grip, Qt::LeftButton);
    EXPECT_TRUE(ws.panel->isHidden());
    EXPECT_EQ(ws.grip->toolTip(), QStringLiteral("Show the device panel"));
    EXPECT_EQ(ws.grip->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ws.grip->accessibleName(), QStringLiteral("Show or hide the device panel"));
    EXPECT_TRUE(sameIcon(ws.grip->icon(), "rightarrow.png"));

    QTest::mouseClick(ws.grip, Qt::LeftButton);
    EXPECT_FALSE(ws.panel->isHidden());
    EXPECT_TRUE(sameIcon(ws.grip->icon(), "leftarrow.png"));
    EXPECT_FALSE(QSettings().contains(kWidthKey)) << "toggling never stores";

    // A press and release with a move shorter than the drag distance is a click.
    const int shortMove = QApplication::startDragDistance() - 1;
    // With a drag distance of 10, for example, the pointer ends at 509, one pixel short of a drag,
    // so the visible panel is hidden as by a click.
    ws.drag({500, 500.0 + shortMove});
    EXPECT_TRUE(ws.panel->isHidden());
    EXPECT_FALSE(QSettings().contains(kWidthKey));
}

TEST(DevicePanelSplitter, DragResizesAndStoresAtTheEnd)
{
    vxtest::AppTestEnv env;
    Workspace ws(1200);
    const int distance = QApplication::startDragDistance();
    ws.send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
    ws.send(QEvent::MouseMove, 500 + distance, Qt::LeftButton);
    EXPECT_FALSE(ws.grip->isDown()) << "a drag does not look like a press";
    ws.send(QEvent::MouseMove, 560, Qt::LeftButton);
    ws.send(QEvent::MouseMove, 600.5, Qt::LeftButton);
    // The distance counts from the press at 500, not from the point where the drag was recognised:
    // 600.5 - 500 = 100.5, rounded to 101, and 310 + 101 = 411.
    EXPECT_EQ(ws.panel->width(), 411) << "100.5 rounds half away from zero";
    EXPECT_FALSE(QSettings().contains(kWidthKey)) << "nothing stored during the drag";
    ws.send(QEvent::MouseButtonRelease, 600.5, Qt::NoButton);
    EXPECT_FALSE(ws.panel->isHidden()) << "a drag does not toggle";
    EXPECT_EQ(QSettings().value(kWidthKey).toInt(), 411);
    EXPECT_EQ(ws.splitter->savedWidth(), 411);

    // A drag that ends where it started stores nothing.
    QSettings().remove(kWidthKey);
    // The panel passes through 461 and 361 and returns to 411. The key was removed just before, so
    // a write at the release would show.
    ws.drag({300, 350, 250, 300});
    EXPECT_EQ(ws.panel->width(), 411);
    EXPECT_FALSE(QSettings().contains(kWidthKey));

    // Losing the mouse grab ends a drag like a release.
    ws.send(QEvent::MouseButtonPress, 300, Qt::LeftButton);
    ws.send(QEvent::MouseMove, 280, Qt::LeftButton);
    // No release is sent here. The move from 300 to 280 made the panel 411 - 20 = 391, and the
    // lost grab alone must store that. If the drag were still running, the later move to 200 would
    // give 311.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(ws.grip, &ungrab);
    EXPECT_EQ(QSettings().value(kWidthKey).toInt(), 391);
    ws.send(QEvent::MouseMove, 200, Qt::LeftButton);
    EXPECT_EQ(ws.panel->width(), 391) << "moves after the drag ended are not a drag";
}

TEST(DevicePanelSplitter, DragBounds)
{
    // The far right is the window width less what the content needs, at most 680 and at least 310.
    // For example, 900 - 370 = 530, 600 - 370 = 230 and so 310, 1400 - 900 = 500, and 1400 - 810 =
    // 590.
    const struct {
        int window;
        int contentMinimum;
        int contentHintMinimum;
        int farRight;
    } cases[] = {
        {1400, 0, 0, 680},   // the panel's maximum
        {900, 0, 0, 530},    // grip + 360 px stay for the video
        {600, 0, 0, 310},    // the panel's minimum wins over the video's room
        {1400, 900, 0, 500}, // the content's minimum width
        {1400, 0, 800, 590}, // the content's minimum size hint (grip + 800)
    };
    for (const auto& c : cases) {
        vxtest::AppTestEnv env;
        Workspace ws(c.window, c.contentMinimum, c.contentHintMinimum);
        ws.drag({100, 5000});
        EXPECT_EQ(ws.panel->width(), c.farRight) << c.window << " " << c.contentMinimum << " " << c.contentHintMinimum;
        // Asking for a far too large width directly must hit the same limit as the drag did.
        EXPECT_EQ(ws.splitter->boundedWidth(100000), c.farRight);
        ws.drag({5000, -5000});
        EXPECT_EQ(ws.panel->width(), 310);
    }
}

TEST(DevicePanelSplitter, HiddenPanelIgnoresResizesAndComesBackAtTheSavedWidth)
{
    vxtest::AppTestEnv env;
    QSettings().setValue(kWidthKey, 450);
    Workspace ws(1200);
    EXPECT_EQ(ws.panel->width(), 450);
    QTest::mouseClick(ws.grip, Qt::LeftButton);
    ASSERT_TRUE(ws.panel->isHidden());
    // Neither the narrower window nor applyWidth may show the hidden panel or replace the saved
    // 450; the click after growing back proves both.
    ws.resize(700);
    ws.splitter->applyWidth(600);
    EXPECT_TRUE(ws.panel->isHidden());
    ws.resize(1200);
    QTest::mouseClick(ws.grip, Qt::LeftButton);
    EXPECT_EQ(ws.panel->width(), 450);
    EXPECT_EQ(ws.splitter->savedWidth(), 450);

    // A narrower window bounds the panel; growing again gives the saved width back.
    ws.resize(700);
    // 700 less the 370 px for grip and video leaves 330. The bound changes only the shown width,
    // so 450 returns once there is room.
    EXPECT_EQ(ws.panel->width(), 330);
    ws.resize(1200);
    EXPECT_EQ(ws.panel->width(), 450);
}

TEST(DevicePanelSplitter, StoredWidths)
{
    // The value is a QVariant so that text can be stored too. Numbers out of range are brought to
    // the nearest bound, and text that is no number gives the minimum. A window of 1400 leaves
    // 1030 px for the panel, so its own maximum of 680 decides.
    const struct {
        QVariant stored;
        int width;
    } cases[] = {{1000, 680}, {100, 310}, {QStringLiteral("abc"), 310}, {500, 500}};
    for (const auto& c : cases) {
        vxtest::AppTestEnv env;
        QSettings().setValue(kWidthKey, c.stored);
        Workspace ws(1400);
        EXPECT_EQ(ws.splitter->savedWidth(), c.width) << c.stored.toString().toStdString();
        EXPECT_EQ(ws.panel->width(), c.width);
    }
}

TEST(DevicePanelSplitter, RightToLeftDragLeftWidens)
{
    vxtest::AppTestEnv env;
    Workspace ws(1200);
    ws.window.setLayoutDirection(Qt::RightToLeft);
    ws.drag({800, 790, 750});
    // With the panel on the right, 50 px to the left add to its width: 310 + 50 = 360. In a left
    // to right layout the same drag would stay at the minimum.
    EXPECT_EQ(ws.panel->width(), 360);
    EXPECT_EQ(QSettings().value(kWidthKey).toInt(), 360);
}

} // namespace
