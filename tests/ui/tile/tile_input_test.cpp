// Driving one tile directly: the arrow keys while its panel is open, who owns them,
// Escape backing out one mode at a time, full screen, an unconfirmed Stop, and the
// wall handing its panel host to every tile.
#include "tests/ui/tile/camera_controls_fixture.h"

#include "ui/tile/video_sub_widget.h"
#include "ui/wall/widget_layout.h"
#include "ui/wall/widget_manager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

void key(QWidget* w, QEvent::Type type, int k, bool autoRepeat = false)
{
    QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(TileInput, ArrowKeysMoveWhileThePanelIsOpen)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    VideoWidget* t = c.tile.get();
    // Without the panel the keys do nothing.
    ASSERT_TRUE(c.clearMoves());
    key(t, QEvent::KeyPress, Qt::Key_Left);
    key(t, QEvent::KeyRelease, Qt::Key_Left);
    ASSERT_TRUE(c.settle());
    EXPECT_TRUE(c.moves().isEmpty());

    ASSERT_NE(c.open(), nullptr);
    EXPECT_EQ(g_ptzOwner, t);
    EXPECT_TRUE(t->input().ptzKeys);
    ASSERT_TRUE(c.clearMoves());
    // Left held: the first press and auto-repeats, then the release.
    key(t, QEvent::KeyPress, Qt::Key_Left);
    for (int i = 0; i < 3; ++i) {
        key(t, QEvent::KeyRelease, Qt::Key_Left, true);
        key(t, QEvent::KeyPress, Qt::Key_Left, true);
    }
    key(t, QEvent::KeyRelease, Qt::Key_Left);
    ASSERT_TRUE(c.settle());
    QJsonArray moves = c.moves();
    ASSERT_EQ(moves.size(), 2);
    const QJsonObject move = moves[0].toObject();
    EXPECT_EQ(move.value("op").toString(), "ContinuousMove");
    EXPECT_DOUBLE_EQ(move.value("Velocity").toObject().value("pan").toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(move.value("Velocity").toObject().value("tilt").toDouble(), 0.0);
    EXPECT_FALSE(move.value("Velocity").toObject().contains("zoom"));
    EXPECT_FALSE(move.contains("Timeout"));
    const QJsonObject stop = moves[1].toObject();
    EXPECT_EQ(stop.value("op").toString(), "Stop");
    EXPECT_TRUE(stop.value("PanTilt").toBool());
    EXPECT_FALSE(stop.contains("Zoom"));

    // Up while Left is held: a second move, one Stop for both releases.
    ASSERT_TRUE(c.clearMoves());
    key(t, QEvent::KeyPress, Qt::Key_Left);
    key(t, QEvent::KeyPress, Qt::Key_Up);
    key(t, QEvent::KeyRelease, Qt::Key_Left);
    key(t, QEvent::KeyRelease, Qt::Key_Up);
    ASSERT_TRUE(c.settle());
    moves = c.moves();
    ASSERT_EQ(c.ops(), (QStringList{"ContinuousMove", "ContinuousMove", "Stop"}));
    EXPECT_DOUBLE_EQ(moves[1].toObject().value("Velocity").toObject().value("tilt").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(moves[1].toObject().value("Velocity").toObject().value("pan").toDouble(), 0.0);

    // Losing the focus stops a move.
    ASSERT_TRUE(c.clearMoves());
    key(t, QEvent::KeyPress, Qt::Key_Down);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(t, &out);
    key(t, QEvent::KeyRelease, Qt::Key_Down);
    ASSERT_TRUE(c.settle());
    EXPECT_EQ(c.ops(), (QStringList{"ContinuousMove", "Stop"}));
}

// The mend: a Stop the camera refuses is reported, other failures stay silent.
TEST(TileInput, UnconfirmedStopIsReported)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    VideoWidget* t = c.tile.get();
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
    };
    const std::vector<Case> cases = {
        {"arrow key", [&] { key(t, QEvent::KeyPress, Qt::Key_Right); },
            [&] { key(t, QEvent::KeyRelease, Qt::Key_Right); }},
        {"arrow button", [&] { press(f->btnUp); }, [&] { release(f->btnUp); }},
        {"panel closed while held", [&] { press(f->btnZoomIn); }, [&] { t->toggleCameraControls(); }},
        {"focus", [&] {
             f->tabWidget->setCurrentIndex(1);
             press(f->btnFocusMove);
         },
            [&] { release(f->btnFocusMove); }},
    };
    for (const Case& k : cases) {
        if (!t->floatWidget()->cameraControlsOpen()) {
            ASSERT_NE(c.open(), nullptr) << k.name;
        }
        // Only the Stop fails (the PTZ one and the focus one share the name).
        ASSERT_TRUE(c.sim.control(R"({"fault_ops": {"Stop": "fault:ActionFailed"}})"));
        QToolTip::showText(t->mapToGlobal(QPoint(5, 5)), "before", t);
        k.press();
        EXPECT_EQ(QToolTip::text(), "before") << k.name;
        k.release();
        // The refused Stop's answer comes back through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text().startsWith("The camera did not confirm Stop: "); },
            kControlsWaitMs))
            << k.name << " " << QToolTip::text().toStdString();
        EXPECT_GT(QToolTip::text().size(), 33) << k.name;
        ASSERT_TRUE(c.settle()) << k.name;
    }
    ASSERT_TRUE(c.sim.control(R"({"fault_ops": {}})"));
}

TEST(TileInput, OwnershipEscapeAndFullScreen)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    VideoWidget* a = c.tile.get();
    std::unique_ptr<VideoWidget> b = c.newTile();
    ASSERT_TRUE(c.play(b.get()));
    ASSERT_NE(c.open(a), nullptr);
    EXPECT_EQ(g_ptzOwner, a);
    // Opening on B closes A's panel first.
    ASSERT_NE(c.open(b.get()), nullptr);
    EXPECT_EQ(g_ptzOwner, b.get());
    EXPECT_FALSE(a->floatWidget()->cameraControlsOpen());
    EXPECT_FALSE(a->input().ptzKeys);
    EXPECT_EQ(b->floatWidget()->cameraControlsPanel()->parentWidget(), c.host.get());
    b.reset();
    EXPECT_EQ(g_ptzOwner, nullptr);

    // Full screen: a frameless top-level window; the panel opens in the tile's own column.
    QWidget wall;
    wall.setProperty("isTopWindow", 1);
    wall.resize(800, 600);
    a->setParent(&wall);
    a->setGeometry(10, 20, 400, 300);
    wall.show();
    ASSERT_TRUE(a->canMaximized());
    a->slotFullscreen();
    EXPECT_TRUE(a->input().fullScreen);
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_TRUE(a->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(wall.isVisible());
    Ui::FloatWidget* f = c.open(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(a->input().fullScreenHost, nullptr);
    EXPECT_EQ(a->input().fullScreenHost->parentWidget(), a);
    EXPECT_EQ(a->input().fullScreenHost->width(), 304);
    EXPECT_EQ(a->floatWidget()->cameraControlsPanel()->parentWidget(), a->input().fullScreenHost);
    EXPECT_FALSE(c.host->isVisible());

    // Escape: the counting pick, then the panel, then full screen.
    a->surface()->beginCountingLineSelection(QSize(640, 360), true, false);
    key(a, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(a->floatWidget()->cameraControlsOpen());
    key(a, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(a->floatWidget()->cameraControlsOpen());
    EXPECT_TRUE(a->input().fullScreen);
    key(a, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(a->input().fullScreen);
    EXPECT_EQ(a->parentWidget(), &wall);
    EXPECT_EQ(a->geometry(), QRect(10, 20, 400, 300));
    EXPECT_TRUE(wall.isVisible());

    // Inside a maximized window that is not the main window: no full screen.
    QWidget other;
    QWidget inner(&other);
    a->setParent(&inner);
    other.showMaximized();
    QApplication::processEvents();
    if (other.isMaximized()) {
        EXPECT_FALSE(a->canMaximized());
        a->slotFullscreen();
        EXPECT_FALSE(a->input().fullScreen);
    }
    a->setParent(nullptr);
    c.tile.reset();
}

// A full-screen tile is put back when its wall goes, so the wall deletes it.
TEST(TileInput, WallDeletesItsFullScreenTile)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    auto window = std::make_unique<QWidget>();
    window->setProperty("isTopWindow", 1);
    auto* wall = new WidgetManager(window.get());
    window->resize(800, 600);
    window->show();
    QPointer<VideoWidget> tile = wall->getWidget(0);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(c.play(tile));
    tile->slotFullscreen();
    ASSERT_TRUE(tile->input().fullScreen);
    window.reset();
    drainTilePlayers();
    EXPECT_TRUE(tile.isNull());
}

// Leaving full screen puts the tile into its zone as the wall is now, also when the
// wall grew meanwhile (the panel's column closed as the tile went full screen).
TEST(TileInput, FullScreenReturnsIntoTheWallsZone)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    QWidget window;
    window.setProperty("isTopWindow", 1);
    auto* row = new QHBoxLayout(&window);
    auto* wall = new WidgetManager(&window);
    row->addWidget(wall, 1);
    auto* host = new QWidget(&window);
    host->setFixedWidth(304);
    new QVBoxLayout(host);
    row->addWidget(host);
    host->hide();
    wall->setCameraControlsHost(host);
    window.resize(1000, 600);
    window.show();
    VideoWidget* tile = wall->getWidget(0);
    ASSERT_TRUE(c.play(tile));
    ASSERT_NE(c.open(tile), nullptr);
    QApplication::processEvents();
    const int narrow = wall->width();
    tile->slotFullscreen();
    ASSERT_TRUE(tile->input().fullScreen);
    tile->slotResumeNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wall->width() > narrow; }, kControlsWaitMs));
    QApplication::processEvents();
    EXPECT_EQ(tile->parentWidget(), wall);
    EXPECT_EQ(tile->geometry(), zoneGeometry(0, 0, 0, 0, wall->size(), 2, 2))
        << tile->geometry().width() << "x" << tile->geometry().height() << " in " << wall->width() << "x"
        << wall->height();
}

// The mend: the window's starting tiles (made before the host was set) get it too.
TEST(TileInput, TheWallGivesItsHostToEveryTile)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    QWidget window;
    window.setProperty("isTopWindow", 1);
    auto* wall = new WidgetManager(&window);
    ASSERT_EQ(wall->getWidgetNums(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wall->getWidget(i)->input().cameraControlsHost.data(), nullptr);
    wall->setCameraControlsHost(c.host.get());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wall->getWidget(i)->input().cameraControlsHost.data(), c.host.get()) << i;
    for (VideoWidget* parked : wall->parkedWidgets())
        EXPECT_EQ(parked->input().cameraControlsHost.data(), c.host.get());
    wall->setLayoutMode(9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(wall->getWidget(i)->input().cameraControlsHost.data(), c.host.get()) << i;
    // A starting tile opens the panel in the host.
    window.resize(900, 600);
    window.show();
    VideoWidget* first = wall->getWidget(0);
    ASSERT_TRUE(c.play(first));
    ASSERT_NE(c.open(first), nullptr);
    EXPECT_EQ(first->floatWidget()->cameraControlsPanel()->parentWidget(), c.host.get());
    first->resetPTZUI();
}
