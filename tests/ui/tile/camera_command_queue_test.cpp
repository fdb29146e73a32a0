// The camera commands of a tile go to the camera on a worker, in order: a camera
// that holds its answer leaves the window running, a Stop never overtakes its move
// (also across tiles and the arrow keys), and a failed or late answer shows on the
// panel.
#include "tests/ui/tile/camera_controls_fixture.h"

#include "onvif/core/onvif_transport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

void key(QWidget* w, QEvent::Type type, int k)
{
    QKeyEvent e(type, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// True once the simulator has received a request for op (it may still hold it).
bool received(const CameraSim& sim, const std::string& op)
{
    for (const SimRequest& r : sim.requests())
        if (r.op == op)
            return true;
    return false;
}

} // namespace

TEST(CameraCommandQueue, HeldPressLeavesTheWindowResponsive)
{
    QStringList answers; // outlives the tile, whose closing may still answer
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    FloatWidget* bar = c.tile->floatWidget();
    // The camera holds its answer to the move for 10 s; the client gives up after 4.
    onvif_SetReqTimeout(&c.device->onvif_device, 4000);
    ASSERT_TRUE(c.sim.control(R"({"fault_ops": {"ContinuousMove": "slow:10000"}})"));
    ASSERT_TRUE(c.clearMoves());
    QObject::connect(bar, &FloatWidget::cameraCommandDone, bar,
        [&](const QString& command, bool ok, const QString&) { answers << command + (ok ? " ok" : " failed"); });

    press(f->btnLeft);
    // A timer posted to the window now runs while the move is still unanswered.
    bool timerRan = false;
    bool ranWhileHeld = false;
    QTimer::singleShot(0, c.tile.get(), [&] {
        timerRan = true;
        ranWhileHeld = answers.isEmpty();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerRan; }, kControlsWaitMs));
    EXPECT_TRUE(ranWhileHeld) << answers.join(", ").toStdString();
    QLabel* status = bar->cameraControlsPanel()->findChild<QLabel*>("cameraControlsStatus");
    ASSERT_NE(status, nullptr);
    // The panel says it waits for the camera, and the camera has not acted yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "Waiting for the camera to answer…"; }, kControlsWaitMs));
    EXPECT_TRUE(status->isVisibleTo(bar->cameraControlsPanel()));
    EXPECT_TRUE(c.moves().isEmpty());

    // The release queues the Stop behind the move; the move's time-out shows.
    release(f->btnLeft);
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_TRUE(c.settle());
    EXPECT_EQ(answers, (QStringList{"move failed", "stop ok"}));
    EXPECT_TRUE(status->text().startsWith("The camera did not carry out the move: ")) << status->text().toStdString();
    EXPECT_GT(status->text().size(), int(strlen("The camera did not carry out the move: ")));
}

// The moves log holds what the camera carried out, in the order it did: the Stop
// after the move although the move was answered late.
TEST(CameraCommandQueue, StopNeverOvertakesItsMove)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    VideoWidget* t = c.tile.get();
    struct Case {
        const char* name;
        const char* slowOp;
        std::function<void()> pressAndRelease;
        QStringList ops;
    };
    const std::vector<Case> cases = {
        {"arrow button", "ContinuousMove", [&] {
             press(f->btnLeft);
             release(f->btnLeft);
         },
            {"ContinuousMove", "Stop"}},
        {"zoom button", "ContinuousMove", [&] {
             press(f->btnZoomIn);
             release(f->btnZoomIn);
         },
            {"ContinuousMove", "Stop"}},
        {"focus", "Move", [&] {
             f->tabWidget->setCurrentIndex(1);
             press(f->btnFocusMove);
             release(f->btnFocusMove);
             f->tabWidget->setCurrentIndex(0);
         },
            {"FocusMove", "FocusStop"}},
        {"arrow key", "ContinuousMove", [&] {
             key(t, QEvent::KeyPress, Qt::Key_Right);
             key(t, QEvent::KeyRelease, Qt::Key_Right);
         },
            {"ContinuousMove", "Stop"}},
        {"arrow button, then arrow key", "ContinuousMove", [&] {
             press(f->btnUp);
             release(f->btnUp);
             key(t, QEvent::KeyPress, Qt::Key_Down);
             key(t, QEvent::KeyRelease, Qt::Key_Down);
         },
            {"ContinuousMove", "Stop", "ContinuousMove", "Stop"}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c.clearMoves());
        ASSERT_TRUE(c.sim.control(std::string(R"({"fault_ops": {")") + k.slowOp + R"(": "slow:1500"}})"));
        k.pressAndRelease();
        ASSERT_TRUE(c.settle()) << k.name;
        EXPECT_EQ(c.ops(), k.ops) << k.name;
    }
}

// Two tiles of one camera share its queue: the Stop sent as one tile's panel
// closes while the move is still held goes before the other tile's move.
TEST(CameraCommandQueue, OrderHoldsAcrossTilesOfOneCamera)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    std::unique_ptr<VideoWidget> second = c.newTile();
    ASSERT_TRUE(c.play(second.get()));
    Ui::FloatWidget* first = c.open();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(c.clearMoves());
    ASSERT_TRUE(c.sim.control(R"({"fault_ops": {"ContinuousMove": "slow:1500"}})"));
    press(first->btnLeft);
    // Only the held move is slow: the camera answers the rest at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(c.sim, "ContinuousMove"); }, kControlsWaitMs));
    ASSERT_TRUE(c.sim.control(R"({"fault_ops": {}})"));
    Ui::FloatWidget* other = c.open(second.get()); // closes the first panel, which stops
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(c.tile->floatWidget()->cameraControlsOpen());
    press(other->btnRight);
    release(other->btnRight);
    ASSERT_TRUE(c.settle());
    const QJsonArray moves = c.moves();
    EXPECT_EQ(c.ops(), (QStringList{"ContinuousMove", "Stop", "ContinuousMove", "Stop"}));
    ASSERT_EQ(moves.size(), 4);
    EXPECT_LT(moves[0].toObject().value("Velocity").toObject().value("pan").toDouble(), 0);
    EXPECT_GT(moves[2].toObject().value("Velocity").toObject().value("pan").toDouble(), 0);
    second->resetPTZUI();
}

// What the camera refused shows on the panel with its reason; the next order clears it.
TEST(CameraCommandQueue, FailedAnswerShowsOnThePanel)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    FloatWidget* bar = c.tile->floatWidget();
    QLabel* status = bar->cameraControlsPanel()->findChild<QLabel*>("cameraControlsStatus");
    ASSERT_NE(status, nullptr);
    struct Case {
        const char* name;
        const char* refusedOp;
        std::function<void()> act;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"continuous move", "ContinuousMove", [&] {
             press(f->btnDown);
             release(f->btnDown);
         },
            "The camera did not carry out the move: "},
        {"stop", "Stop", [&] {
             press(f->btnDown);
             release(f->btnDown);
         },
            "The camera did not confirm Stop: "},
        {"relative move", "RelativeMove", [&] {
             f->rdoPTZRelativeMove->setChecked(true);
             press(f->btnZoomOut);
             release(f->btnZoomOut);
             f->rdoPTZContinuousMove->setChecked(true);
         },
            "The camera did not carry out the move: "},
        {"absolute move", "AbsoluteMove", [&] {
             f->rdoPTZAbsoluteMove->setChecked(true);
             f->btnPTZMove->click();
             f->rdoPTZContinuousMove->setChecked(true);
         },
            "The camera did not carry out the move: "},
        {"home", "GotoHomePosition", [&] { f->btnGotoHome->click(); },
            "The camera did not go to its home position: "},
        {"set home", "SetHomePosition", [&] { f->btnSetHome->click(); },
            "The camera did not store the home position: "},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c.sim.control(std::string(R"({"refuse": [[")") + k.refusedOp + R"(", "Profile_1"]]})"));
        k.act();
        ASSERT_TRUE(c.settle()) << k.name;
        EXPECT_TRUE(status->isVisibleTo(bar->cameraControlsPanel())) << k.name;
        EXPECT_TRUE(status->text().startsWith(k.text)) << k.name << ": " << status->text().toStdString();
        EXPECT_GT(status->text().size(), int(strlen(k.text))) << k.name;
        // The next order the camera carries out clears the message.
        ASSERT_TRUE(c.sim.control(R"({"refuse": []})"));
        press(f->btnUp);
        release(f->btnUp);
        ASSERT_TRUE(c.settle()) << k.name;
        EXPECT_TRUE(status->text().isEmpty()) << k.name << ": " << status->text().toStdString();
        EXPECT_TRUE(status->isHidden()) << k.name;
    }
    EXPECT_TRUE(c.prompts.isEmpty());
}
