// The camera-controls panel against the camera simulator: what each button sends in
// each mode, the probe of what the camera offers, presets and the focus tab.
#include "app/device_caption.h"
#include "tests/ui/tile/camera_controls_fixture.h"

#include <QLabel>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Drives the panel's real widgets against the camera simulator and compares both the widgets'
// state and the commands the simulator recorded. The usual path is to start a ControlledTile, open
// the panel, clear the recorded moves, act on a widget, settle, and then read moves() or ops().
// Clearing comes first because the checks count entries from index 0, and settling comes before
// reading because the camera work does not run on the window's thread. Tests that change the
// simulated camera after an opening set the profile again, so that the next opening probes.
double num(const QJsonObject& o, const char* key)
{
    // The default is returned for a missing or non-numeric element. Zero would not do as the
    // marker, since a pure pan really sends tilt 0.
    return o.value(key).toDouble(999);
}

} // namespace

// One tile goes through continuous, relative and absolute moves, and is then probed again with
// fewer spaces. The form pointer f stays in use across the closing and reopening.
TEST(CameraControlsPanel, ButtonsSendTheModesMoves)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(c.host->isVisible());
    EXPECT_EQ(c.tile->floatWidget()->cameraControlsPanel()->parentWidget(), c.host.get());
    // A fresh opening starts in continuous mode, where the arrows themselves send the moves and
    // the Move button stays hidden.
    EXPECT_TRUE(f->rdoPTZContinuousMove->isChecked());
    EXPECT_TRUE(f->btnPTZMove->isHidden());

    struct Case {
        const char* name;
        QRadioButton* mode;
        QPushButton* button;
        // The command's name and the JSON member that carries its numbers go together:
        // ContinuousMove puts them in Velocity, RelativeMove in Translation.
        const char* op;
        const char* vector;
        double pan, tilt, zoom; // 999: element absent
        bool speed;
        bool stopOnRelease;
    };
    // Taking "continuous left" as the example: Velocity holds pan -0.5 and tilt 0 and no zoom
    // element, no Speed is sent, and the release adds a Stop, so two entries are recorded.
    // "relative left" has the same numbers in Translation, adds a Speed and records a single
    // entry.
    const std::vector<Case> cases = {
        {"continuous left", f->rdoPTZContinuousMove, f->btnLeft, "ContinuousMove", "Velocity", -0.5, 0, 999, false, true},
        {"continuous right", f->rdoPTZContinuousMove, f->btnRight, "ContinuousMove", "Velocity", 0.5, 0, 999, false, true},
        {"continuous up", f->rdoPTZContinuousMove, f->btnUp, "ContinuousMove", "Velocity", 0, 0.5, 999, false, true},
        {"continuous down", f->rdoPTZContinuousMove, f->btnDown, "ContinuousMove", "Velocity", 0, -0.5, 999, false, true},
        {"continuous zoom in", f->rdoPTZContinuousMove, f->btnZoomIn, "ContinuousMove", "Velocity", 999, 999, 0.5, false, true},
        {"continuous zoom out", f->rdoPTZContinuousMove, f->btnZoomOut, "ContinuousMove", "Velocity", 999, 999, -0.5, false, true},
        {"relative left", f->rdoPTZRelativeMove, f->btnLeft, "RelativeMove", "Translation", -0.5, 0, 999, true, false},
        {"relative down", f->rdoPTZRelativeMove, f->btnDown, "RelativeMove", "Translation", 0, -0.5, 999, true, false},
        {"relative zoom in", f->rdoPTZRelativeMove, f->btnZoomIn, "RelativeMove", "Translation", 999, 999, 0.5, true, false},
        {"relative zoom out", f->rdoPTZRelativeMove, f->btnZoomOut, "RelativeMove", "Translation", 999, 999, -0.5, true, false},
    };
    for (const Case& k : cases) {
        // The tile is shared by all rows, so the previous row's entries must go before moves[0]
        // can mean this row's command.
        ASSERT_TRUE(c.clearMoves());
        k.mode->setChecked(true);
        ASSERT_TRUE(k.button->isVisible()) << k.name;
        // Pressing and releasing are separate steps because a continuous move starts on the press
        // and its Stop belongs to the release.
        press(k.button);
        release(k.button);
        ASSERT_TRUE(c.settle()) << k.name;
        const QJsonArray moves = c.moves();
        // An exact count also proves that releasing a relative button sends no Stop. Being an
        // ASSERT, it keeps the indexing below within the array.
        ASSERT_EQ(moves.size(), k.stopOnRelease ? 2 : 1) << k.name;
        const QJsonObject move = moves[0].toObject();
        EXPECT_EQ(move.value("op").toString(), k.op) << k.name;
        EXPECT_EQ(move.value("ProfileToken").toString(), "Profile_1") << k.name;
        // The move carries no duration of its own, which is why the Stop entry checked below
        // matters for a held button.
        EXPECT_FALSE(move.contains("Timeout")) << k.name;
        const QJsonObject v = move.value(k.vector).toObject();
        EXPECT_DOUBLE_EQ(num(v, "pan"), k.pan) << k.name;
        EXPECT_DOUBLE_EQ(num(v, "tilt"), k.tilt) << k.name;
        EXPECT_DOUBLE_EQ(num(v, "zoom"), k.zoom) << k.name;
        EXPECT_EQ(move.contains("Speed"), k.speed) << k.name;
        if (k.speed) {
            const QJsonObject s = move.value("Speed").toObject();
            // The row's zoom decides which speed is read. "relative zoom in" has zoom 0.5, so
            // Speed's zoom is checked; "relative down" has zoom 999, so Speed's pan is checked
            // even though that row moves only the tilt.
            EXPECT_DOUBLE_EQ(k.zoom == 999 ? num(s, "pan") : num(s, "zoom"), 0.5) << k.name;
        }
        if (k.stopOnRelease) {
            const QJsonObject stop = moves[1].toObject();
            EXPECT_EQ(stop.value("op").toString(), "Stop") << k.name;
            // Stop names both axes whichever button was held, so releasing the left arrow also
            // stops the zoom.
            EXPECT_TRUE(stop.value("PanTilt").toBool()) << k.name;
            EXPECT_TRUE(stop.value("Zoom").toBool()) << k.name;
        }
    }

    // Absolute: the arrows hide, "Move" sends the sliders' position and speed.
    ASSERT_TRUE(c.clearMoves());
    f->rdoPTZAbsoluteMove->setChecked(true);
    EXPECT_TRUE(f->btnLeft->isHidden());
    EXPECT_TRUE(f->btnZoomIn->isHidden());
    ASSERT_TRUE(f->btnPTZMove->isVisible());
    // The sliders count in hundredths of the camera's unit: -25 is sent as -0.25, 40 as 0.4 and
    // 100 as 1.0.
    f->sliderPTZAbsPan->setValue(-25);
    f->sliderPTZAbsTilt->setValue(40);
    f->sliderPTZAbsZoom->setValue(100);
    // The label follows the slider at once, before any move is sent.
    EXPECT_EQ(f->labPTZAbsPanValue->text(), "-0.25");
    f->btnPTZMove->click();
    ASSERT_TRUE(c.settle());
    // A click is a press and a release, yet one entry is expected: an absolute move ends at its
    // position and gets no Stop.
    ASSERT_EQ(c.moves().size(), 1);
    QJsonObject abs = c.moves()[0].toObject();
    EXPECT_EQ(abs.value("op").toString(), "AbsoluteMove");
    EXPECT_DOUBLE_EQ(num(abs.value("Position").toObject(), "pan"), -0.25);
    EXPECT_DOUBLE_EQ(num(abs.value("Position").toObject(), "tilt"), 0.4);
    EXPECT_DOUBLE_EQ(num(abs.value("Position").toObject(), "zoom"), 1.0);
    EXPECT_DOUBLE_EQ(num(abs.value("Speed").toObject(), "pan"), 0.5);
    EXPECT_DOUBLE_EQ(num(abs.value("Speed").toObject(), "zoom"), 0.5);
    // The Focus tab hides the arrows in every mode.
    f->rdoPTZContinuousMove->setChecked(true);
    // Leaving absolute mode must bring the arrows back; the next lines then hide them again
    // through the tab alone, with the mode unchanged.
    EXPECT_FALSE(f->btnLeft->isHidden());
    f->tabWidget->setCurrentIndex(1);
    EXPECT_TRUE(f->btnLeft->isHidden());
    f->tabWidget->setCurrentIndex(0);

    // Without zoom and speed spaces the absolute move carries the position only.
    ASSERT_TRUE(c.sim.control(R"({"ptz_spaces": {"AbsolutePanTiltPositionSpace": {"x": [-1, 1], "y": [-1, 1]},
        "ContinuousPanTiltVelocitySpace": {"x": [-1, 1], "y": [-1, 1]}}})"));
    // The toggle closes the open panel, and setting the profile again makes the next opening
    // probe. Without that the panel would still go by the spaces it read before the simulator was
    // changed.
    c.tile->toggleCameraControls();
    c.tile->floatWidget()->setRemoteControlProfile("Profile_1");
    ASSERT_NE(c.open(), nullptr);
    ASSERT_TRUE(c.clearMoves());
    f->rdoPTZAbsoluteMove->setChecked(true);
    f->btnPTZMove->click();
    ASSERT_TRUE(c.settle());
    ASSERT_EQ(c.moves().size(), 1);
    abs = c.moves()[0].toObject();
    // The element has to be absent, not zero, since a zero would be a position for the zoom to go
    // to.
    EXPECT_FALSE(abs.value("Position").toObject().contains("zoom"));
    EXPECT_FALSE(abs.contains("Speed"));
    // The new spaces list no relative one, so that mode is no longer offered.
    EXPECT_TRUE(f->rdoPTZRelativeMove->isHidden());
}

// Closing the panel takes the held button away before its release can arrive, so the closing
// itself has to send the stop. This is checked for a pan first and then for a focus move.
TEST(CameraControlsPanel, ClosingWhileHeldStops)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(c.clearMoves());
    press(f->btnLeft);
    // Makes sure that the button is really held; otherwise the closing would have nothing to stop.
    ASSERT_TRUE(f->btnLeft->isDown());
    c.tile->toggleCameraControls(); // closes
    EXPECT_FALSE(c.tile->floatWidget()->cameraControlsOpen());
    EXPECT_FALSE(c.host->isVisible());
    ASSERT_TRUE(c.settle());
    // The whole list is compared, which fixes the order and also rules out a second Stop.
    EXPECT_EQ(c.ops(), (QStringList{"ContinuousMove", "Stop"}));

    ASSERT_NE(c.open(), nullptr);
    f->tabWidget->setCurrentIndex(1);
    // Only a continuous focus move is followed by a stop, so the second half depends on this mode
    // being the checked one.
    ASSERT_TRUE(f->rdoFocusContinuousMove->isChecked());
    // Drops the two entries of the first half, which would otherwise stand in front of the focus
    // commands.
    ASSERT_TRUE(c.clearMoves());
    press(f->btnFocusMove);
    c.tile->toggleCameraControls();
    ASSERT_TRUE(c.settle());
    EXPECT_EQ(c.ops(), (QStringList{"FocusMove", "FocusStop"}));
    // Focus commands address the video source, whereas the PTZ moves above name the media profile.
    EXPECT_EQ(c.moves()[0].toObject().value("VideoSourceToken").toString(), "VideoSource_1");
}

// Closed, the panel waits hidden in its host: the next opening there (probing
// again) shows the same panel without moving it, and the toolbar takes a waiting
// panel with it when it goes.
TEST(CameraControlsPanel, ClosedPanelWaitsInItsHost)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    ASSERT_NE(c.open(), nullptr);
    FloatWidget* toolbar = c.tile->floatWidget();
    // A QPointer becomes null when the widget is deleted, which lets the end of the test ask
    // whether the panel is gone without touching freed memory.
    const QPointer<QWidget> panel = toolbar->cameraControlsPanel();
    ASSERT_FALSE(panel.isNull());

    // Every move of the panel to another parent, counted.
    struct ParentChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ParentChange)
                ++count;
            // Returning false lets the event go on to the panel, so counting does not change how
            // it behaves.
            return false;
        }
    } moves;
    // Installed after the first opening, so the panel's first placement in the host is not
    // counted.
    panel->installEventFilter(&moves);

    // The second round starts from a panel that has itself been reopened, so a fault that shows
    // only after a reopening is caught too.
    for (int round = 0; round < 2; ++round) {
        c.tile->toggleCameraControls(); // closes
        EXPECT_FALSE(toolbar->cameraControlsOpen()) << round;
        EXPECT_TRUE(panel->isHidden()) << round;
        EXPECT_FALSE(c.host->isVisible()) << round;
        EXPECT_EQ(panel->parentWidget(), c.host.get()) << round;
        toolbar->setRemoteControlProfile(toolbar->profileToken()); // the next opening probes
        ASSERT_NE(c.open(), nullptr) << round;
        EXPECT_EQ(toolbar->cameraControlsPanel(), panel.data()) << round;
        EXPECT_TRUE(panel->isVisible()) << round;
        EXPECT_TRUE(c.host->isVisible()) << round;
        // indexOf gives -1 for a widget outside the layout, so 0 proves that the panel still has
        // its place and that nothing was put before it.
        EXPECT_EQ(c.host->layout()->indexOf(panel), 0) << round;
    }
    EXPECT_EQ(moves.count, 0);
    // The count is meant for the closing and reopening rounds only, so the filter comes off before
    // the tiles are torn down.
    panel->removeEventFilter(&moves);

    // A tile opened in the same host shows its own panel there; the waiting one
    // stays hidden.
    std::unique_ptr<VideoWidget> other = c.newTile();
    ASSERT_TRUE(c.play(other.get()));
    ASSERT_NE(c.open(other.get()), nullptr);
    // The last round left this panel open, and nobody toggled it since: opening the other tile's
    // panel in the shared host closed it.
    EXPECT_FALSE(toolbar->cameraControlsOpen());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(other->floatWidget()->cameraControlsPanel()->isVisible());
    other->resetPTZUI();

    // The toolbar goes with its tile; its waiting panel leaves the host with it.
    c.tile.reset();
    drainTilePlayers();
    EXPECT_TRUE(panel.isNull());
    // Taken before the reset, because the panel can no longer be reached through its tile
    // afterwards.
    const QPointer<QWidget> otherPanel = other->floatWidget()->cameraControlsPanel();
    other.reset();
    drainTilePlayers();
    EXPECT_TRUE(otherPanel.isNull());
    // Neither panel may leave an item behind in the layout, or a later opening would find a stale
    // entry there.
    EXPECT_EQ(c.host->layout()->count(), 0);
}

// What the probe makes of the camera's spaces and focus options.
TEST(CameraControlsPanel, ProbeOffersWhatTheCameraSupports)
{
    struct Case {
        const char* name;
        // JSON handed to the simulator at start, before the panel probes; "{}" changes nothing in
        // its defaults.
        const char* control;
        bool continuous, relative, absolute;
        // The relative pan slider's range and value in its own whole steps, where 50 corresponds
        // to the 0.5 seen in the recorded moves.
        int relPanMin, relPanMax, relPanValue;
        bool focusTab;
    };
    // The value tells whether the camera's bounds were used: 50 after a good answer, 10 when the
    // panel's own defaults stay. In the row with "NaN" and "1e30" the relative space is still
    // announced, so its mode is offered, but with range 0 to 100 and value 10.
    const std::vector<Case> cases = {
        {"default spaces", "{}", true, true, true, 0, 100, 50, true},
        {"relative only", R"({"ptz_spaces": {"RelativePanTiltTranslationSpace": {"x": [-1, 1], "y": [-0.5, 0.5]}}})",
            false, true, false, 0, 100, 50, true},
        {"node fault keeps the defaults", R"({"ptz_node_fault": true})", true, true, true, 0, 100, 10, true},
        {"hostile bounds keep the defaults",
            R"({"ptz_spaces": {"RelativePanTiltTranslationSpace": {"x": ["NaN", "1e30"], "y": [1, -1]}}})", false,
            true, false, 0, 100, 10, true},
        {"no focus options", R"({"focus_options": null})", true, true, true, 0, 100, 50, false},
        {"absolute focus only", R"({"focus_options": {"Absolute": {"Position": [0, 1]}}})", true, true, true, 0,
            100, 50, true},
    };
    for (const Case& k : cases) {
        // Each row gets a new tile and simulator state, so no probe result carries over from the
        // row before.
        ControlledTile c;
        ASSERT_TRUE(c.start({}, k.control)) << k.name;
        Ui::FloatWidget* f = c.open();
        ASSERT_NE(f, nullptr) << k.name;
        // isHidden is asked instead of isVisible because a control on a page or tab that is not in
        // front counts as not visible even when the panel offers it.
        EXPECT_EQ(!f->rdoPTZContinuousMove->isHidden(), k.continuous) << k.name;
        EXPECT_EQ(!f->rdoPTZRelativeMove->isHidden(), k.relative) << k.name;
        EXPECT_EQ(!f->rdoPTZAbsoluteMove->isHidden(), k.absolute) << k.name;
        EXPECT_EQ(f->sliderPTZRelPan->minimum(), k.relPanMin) << k.name;
        EXPECT_EQ(f->sliderPTZRelPan->maximum(), k.relPanMax) << k.name;
        EXPECT_EQ(f->sliderPTZRelPan->value(), k.relPanValue) << k.name;
        EXPECT_EQ(f->tabWidget->isTabVisible(1), k.focusTab) << k.name;
        EXPECT_TRUE(f->tabWidget->isTabVisible(0)) << k.name;
        // The seeded presets are listed, token in the item data.
        ASSERT_EQ(f->listPreset->count(), 2) << k.name;
        EXPECT_EQ(f->listPreset->item(0)->text(), "Entrance") << k.name;
        EXPECT_FALSE(f->listPreset->item(0)->data(Qt::UserRole).toString().isEmpty()) << k.name;
        // A checked mode that the camera offers, with its page shown.
        if (!k.continuous && k.relative) {
            // Continuous is the usual starting mode; when the camera lacks it, the check mark and
            // the shown page must both move to a mode that works.
            EXPECT_TRUE(f->rdoPTZRelativeMove->isChecked()) << k.name;
            EXPECT_EQ(f->stackedPTZWidget->currentIndex(), 1) << k.name;
        }
        // The extra steps are chosen by the row's name, so renaming that row without changing this
        // text would silently skip them.
        if (QString(k.name) == "absolute focus only") {
            EXPECT_TRUE(f->rdoFocusAbsoluteMove->isChecked());
            EXPECT_EQ(f->stackedFocusWidget->currentIndex(), 0);
            // The camera gave no speed range, so the slider is marked as not valid, and the move
            // below must carry no Speed.
            EXPECT_FALSE(f->sliderFocusAbsSpeed->property("isvalid").toBool());
            f->tabWidget->setCurrentIndex(1);
            // The focus position is in hundredths as well: 30 is sent as 0.3.
            f->sliderFocusPosition->setValue(30);
            ASSERT_TRUE(c.clearMoves());
            press(f->btnFocusMove);
            release(f->btnFocusMove);
            ASSERT_TRUE(c.settle());
            ASSERT_EQ(c.moves().size(), 1); // no Stop after an absolute move
            const QJsonObject move = c.moves()[0].toObject();
            EXPECT_EQ(move.value("mode").toString(), "Absolute");
            EXPECT_DOUBLE_EQ(move.value("Position").toDouble(), 0.3);
            EXPECT_FALSE(move.contains("Speed"));
        }
    }
}

// Covers two ways of having nothing: a camera that announces neither service, where the panel
// never opens, and one that announces imaging but offers no move when probed.
TEST(CameraControlsPanel, NothingToOfferGivesTheToolTip)
{
    ControlledTile c;
    ASSERT_TRUE(c.start({"--without", "ptz,imaging"}));
    EXPECT_FALSE(c.tile->canOpenCameraControls());
    c.tile->toggleCameraControls();
    EXPECT_FALSE(c.host->isVisible());
    // With imaging announced but no focus move answered, the probe finds nothing
    // to offer: the panel that opened to read closes and the tile says so, once.
    c.device->onvif_device.Capabilities.Imaging.support = 1;
    // The announced capability alone decides whether opening is allowed; what the camera really
    // offers is found out only by the probe.
    ASSERT_TRUE(c.tile->canOpenCameraControls());
    EXPECT_EQ(c.open(), nullptr);
    EXPECT_FALSE(c.tile->floatWidget()->cameraControlsOpen());
    EXPECT_FALSE(c.host->isVisible());
    // Exactly one entry also shows that the toggle on the camera without any service added no tool
    // tip.
    EXPECT_EQ(c.toolTips, QStringList{"No PTZ or focus controls are available for this channel."});
    // A panel that closed itself must not remain the owner of the PTZ controls.
    EXPECT_EQ(g_ptzOwner, nullptr);
    // A later opening knows it without asking again.
    c.tile->toggleCameraControls();
    EXPECT_FALSE(c.tile->floatWidget()->cameraControlsReading());
    // The second message arrives with no wait in between, which fits an answer taken from the
    // earlier probe.
    EXPECT_EQ(c.toolTips.size(), 2);
}

// A camera that holds its answer for 10 s: the panel opens at once and says it is
// reading, the window keeps running meanwhile (the reads run on a worker), and the
// answer fills the panel in.
TEST(CameraControlsPanel, OpeningOnASilentCameraKeepsTheWindowRunning)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    // In milliseconds, and longer than the camera's 10 s delay, so that the request is still
    // waiting when the answer comes.
    c.device->onvif_device.timeout = 30000;
    ASSERT_TRUE(c.sim.control(R"({"fault_ops": {"GetPresets": "slow:10000"}})"));
    // Shared with the queue, which notes in it the thread that each command ran on.
    auto trace = std::make_shared<CameraCommandQueue::Trace>();
    CameraCommandQueue::setTrace(trace);

    QElapsedTimer clock;
    qint64 timerRanAfterMs = -1;
    clock.start();
    // A zero timer fires only when the event loop gets its turn, so the time it records shows how
    // long the window's thread was kept busy.
    QTimer::singleShot(0, c.tile.get(), [&] { timerRanAfterMs = clock.elapsed(); });
    // Toggled directly, so that the checks below see the panel's state before any event has been
    // handled.
    c.tile->toggleCameraControls();
    FloatWidget* bar = c.tile->floatWidget();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->cameraControlsOpen());
    EXPECT_TRUE(bar->cameraControlsReading());
    EXPECT_EQ(bar->cameraControlsStatusLabel()->text(), FloatWidget::readingText());
    EXPECT_FALSE(bar->cameraControlsStatusLabel()->isHidden());
    // Meanwhile the panel offers no control.
    Ui::FloatWidget* f = bar->form();
    for (QWidget* w : std::initializer_list<QWidget*>{f->btnLeft, f->btnZoomIn, f->tabWidget, f->groupPresets})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerRanAfterMs >= 0; }, kControlsWaitMs));
    // Blocked, the timer would wait for the camera's 10 s; free, it runs at once.
    EXPECT_LT(timerRanAfterMs, 5000);
    // Still reading after the timer ran: the event loop turned during the wait and not merely
    // after the answer.
    EXPECT_TRUE(bar->cameraControlsReading());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->cameraControlsReading(); }, kControlsWaitMs));
    CameraCommandQueue::setTrace(nullptr);
    EXPECT_TRUE(bar->cameraControlsOpen());
    for (QWidget* w : std::initializer_list<QWidget*>{f->btnLeft, f->btnZoomIn, f->tabWidget, f->groupPresets,
             f->listPreset, f->btnDeletePreset})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(f->listPreset->count(), 2);
    EXPECT_TRUE(f->tabWidget->isTabVisible(0));
    EXPECT_TRUE(bar->cameraControlsStatusLabel()->isHidden());
    // The trace is filled from another thread, so it is read under its mutex.
    std::lock_guard<std::mutex> lock(trace->mutex);
    ASSERT_FALSE(trace->ran.empty());
    EXPECT_NE(trace->ran[0].thread, std::this_thread::get_id());
}

// One list and one record of moves run through the whole test, so later indexes depend on earlier
// steps. The list goes from 2 presets to 3, 4 and 5 as names are added and back to 4 after the
// removal; the moves reach 3 with the added presets and 5 with the go-to and the removal.
TEST(CameraControlsPanel, Presets)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(c.clearMoves());
    // Go to and Delete need a selected preset.
    f->listPreset->setCurrentRow(-1);
    f->btnGotoPreset->click();
    f->btnDeletePreset->click();
    ASSERT_TRUE(c.settle());
    EXPECT_TRUE(c.moves().isEmpty());

    f->txtPresetName->setText("Gate");
    f->btnSetPreset->click();
    ASSERT_TRUE(c.settle());
    ASSERT_EQ(f->listPreset->count(), 3);
    EXPECT_EQ(f->listPreset->item(2)->text(), "Gate");
    f->txtPresetName->clear();
    f->btnSetPreset->click();
    ASSERT_TRUE(c.settle());
    ASSERT_EQ(f->listPreset->count(), 4);
    // With the name left empty, the panel makes one up from "Preset" and digits. "Preset" has 6
    // characters, so the minimum of 14 leaves at least 8 for the separator and the digits.
    EXPECT_TRUE(QRegularExpression("^Preset[ -]*[0-9]+$").match(f->listPreset->item(3)->text()).hasMatch());
    EXPECT_GE(f->listPreset->item(3)->text().size(), 14);
    // A long name of three-byte characters reaches the camera whole-charactered.
    f->txtPresetName->setText(QString(60, QChar(0x6444)));
    f->btnSetPreset->click();
    ASSERT_TRUE(c.settle());
    QJsonArray moves = c.moves();
    ASSERT_EQ(moves.size(), 3);
    const QByteArray sent = moves[2].toObject().value("PresetName").toString().toUtf8();
    // Sixty characters would take 180 bytes. The name is cut to 33 characters, 33 x 3 = 99 bytes,
    // and never inside a character, which would make the text invalid UTF-8.
    EXPECT_EQ(sent.size(), 99);
    EXPECT_EQ(QString::fromUtf8(sent), QString(33, QChar(0x6444)));
    // The list shows the name as shortened, not as it was typed.
    EXPECT_EQ(f->listPreset->item(4)->text(), QString(33, QChar(0x6444)));

    // Delete asks first, naming the preset and the camera; No (the default) sends nothing.
    f->listPreset->setCurrentRow(0);
    QList<PromptRequest> questions;
    // Questions get button; every other box is recorded as before.
    auto answer = [&](QMessageBox::StandardButton button) {
        // button is captured by value because the parameter is gone once answer returns, while the
        // handler lives on.
        Prompt::setHandler([&questions, &c, button](const PromptRequest& r) {
            if (!r.buttons.testFlag(QMessageBox::Yes)) {
                c.prompts << r;
                return QMessageBox::Ok;
            }
            questions << r;
            return button;
        });
    };
    answer(QMessageBox::No);
    f->btnDeletePreset->click();
    ASSERT_TRUE(c.settle());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Remove preset"));
    EXPECT_EQ(questions[0].text, QStringLiteral("Remove preset %1 from %2?").arg(f->listPreset->item(0)->text(), deviceCaption(c.device)));
    EXPECT_EQ(questions[0].defaultButton, QMessageBox::No);
    // Still the three SetPreset entries, so answering No sent nothing.
    EXPECT_EQ(c.moves().size(), 3);
    EXPECT_EQ(f->listPreset->count(), 5);

    // Go to and Delete (answered Yes) the selected one.
    questions.clear();
    answer(QMessageBox::Yes);
    // Read before the removal, since the item and its token leave the list with it.
    const QString token = f->listPreset->item(0)->data(Qt::UserRole).toString();
    // Both clicks are made without settling in between, so entries 3 and 4 also show that commands
    // go out in the order of the clicks.
    f->btnGotoPreset->click();
    f->btnDeletePreset->click();
    ASSERT_TRUE(c.settle());
    // One question for two clicks: only the removal asks.
    EXPECT_EQ(questions.size(), 1);
    moves = c.moves();
    ASSERT_EQ(moves.size(), 5);
    EXPECT_EQ(moves[3].toObject().value("op").toString(), "GotoPreset");
    EXPECT_EQ(moves[3].toObject().value("PresetToken").toString(), token);
    EXPECT_EQ(moves[4].toObject().value("op").toString(), "RemovePreset");
    EXPECT_EQ(f->listPreset->count(), 4);
    EXPECT_TRUE(c.prompts.isEmpty());

    // Refusals are told in the boxes, with the camera's reason.
    struct Refusal {
        const char* op;
        QPushButton* button;
        const char* title;
        const char* text;
    };
    f->listPreset->setCurrentRow(0);
    // The first row is now the preset that moved up when the old first one was removed.
    const QString other = f->listPreset->item(0)->data(Qt::UserRole).toString();
    f->txtPresetName->setText("Refused");
    const std::vector<Refusal> refusals = {
        {"GotoPreset", f->btnGotoPreset, "Preset error", "Could not move to the preset. Reason: "},
        {"RemovePreset", f->btnDeletePreset, "Tips", "Remove preset failed! reason : "},
        {"SetPreset", f->btnSetPreset, "Tips", "Set preset failed! reason : "},
    };
    for (const Refusal& r : refusals) {
        // Builds, for example, {"refuse": [["SetPreset", "Refused"]]}. SetPreset is matched by the
        // new preset's name, the other two by the token of the selected row.
        const std::string refuse = std::string(R"({"refuse": [[")") + r.op + "\", \"" +
            (QString(r.op) == "SetPreset" ? "Refused" : other).toStdString() + "\"]]}";
        ASSERT_TRUE(c.sim.control(refuse));
        c.prompts.clear();
        // The handler that answers Yes is still in place, so the removal gets past its question
        // and only the refusal lands in c.prompts.
        r.button->click();
        ASSERT_TRUE(c.settle()) << r.op;
        ASSERT_EQ(c.prompts.size(), 1) << r.op;
        EXPECT_EQ(c.prompts[0].title, r.title) << r.op;
        EXPECT_TRUE(c.prompts[0].text.startsWith(r.text)) << r.op << " " << c.prompts[0].text.toStdString();
        // Text longer than the fixed beginning means that a reason was in fact added.
        EXPECT_GT(c.prompts[0].text.size(), QString(r.text).size()) << r.op;
    }
    // A refused removal keeps its row and a refused new preset adds none.
    EXPECT_EQ(f->listPreset->count(), 4);

    // Home and Set Home.
    ASSERT_TRUE(c.sim.control(R"({"refuse": []})"));
    ASSERT_TRUE(c.clearMoves());
    f->btnSetHome->click();
    f->btnGotoHome->click();
    ASSERT_TRUE(c.settle());
    EXPECT_EQ(c.ops(), (QStringList{"SetHomePosition", "GotoHomePosition"}));
}

// The focus tab's video source token: none for two sources without a token unless
// Media2 is preferred, then the profile's configuration's.
TEST(CameraControlsPanel, FocusSourceToken)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    FloatWidget* bar = nullptr;
    // Creates the toolbar without opening the panel, so no probe runs before the token is asked
    // for.
    c.tile->ensureFloatWidget();
    bar = c.tile->floatWidget();
    ASSERT_NE(bar, nullptr);
    char token[100] = {};
    ASSERT_TRUE(bar->getVideoSourceToken(c.device, token, sizeof(token)));
    EXPECT_STREQ(token, "VideoSource_1");

    // A toolbar without a source token, a profile without a source configuration
    // and a camera of two sources.
    FloatWidget bare("127.0.0.1", c.device->onvif_device.binfo.XAddr.port, nullptr,
        QString(), "Profile_1", QString());
    ONVIF_PROFILE* profile = FloatWidget::controlProfile(c.device, "Profile_1");
    ASSERT_NE(profile, nullptr);
    // The list is only set aside, not freed; the last line of the test hands it back to the
    // profile.
    _VideoSourceConfigurationList* saved = profile->VideoSourceConfiguration;
    profile->VideoSourceConfiguration = nullptr;
    ASSERT_TRUE(c.sim.control(R"({"sources": ["VideoSource_1", "VideoSource_2"]})"));
    // Drops the sources already read from the camera, so the single old one cannot answer for the
    // two set just now.
    onvif_free_VideoSources(&c.device->onvif_device.VideoSources);
    struct Case {
        bool media2;
        bool found;
    };
    for (const Case& k : {Case {false, false}, Case {true, true}}) {
        saveMedia2Flag(k.media2);
        char t[100] = {};
        EXPECT_EQ(bare.getVideoSourceToken(c.device, t, sizeof(t)), k.found) << k.media2;
        if (k.found) {
            EXPECT_STREQ(t, "VideoSource_1");
        }
        // A buffer too small for the token gives none.
        char small[5] = {};
        // "VideoSource_1" needs 13 characters and a terminator, far more than 5. The row with
        // Media2 is the telling one, since there the same call succeeds with a large buffer.
        EXPECT_FALSE(bare.getVideoSourceToken(c.device, small, sizeof(small))) << k.media2;
    }
    profile->VideoSourceConfiguration = saved;
}
