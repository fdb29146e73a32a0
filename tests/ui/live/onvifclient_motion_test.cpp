// Motion arming of the main window against the camera simulator and the RTSP test
// server: the tile's notification button subscribes the camera, one "Motion
// detected" per episode, every tile of the channel follows, the refusals, the bulk
// refresh with a stand-in recording strip, and recording on motion.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "archive/recording_env_archive.h"
#include "media/player/video_player.h"
#include "tests/ui/live/live_window_fixture.h"
#include "ui/devices/device_tree.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

using namespace vxtest;

namespace {

// Sends one motion change and waits until the window has taken it in.
bool sendMotion(LiveWindowFixture& f, CameraSim& sim, const QString& source, bool active)
{
    const int before = int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size());
    if (!sim.control(motionJson(source, active)))
        return false;
    return QTest::qWaitFor(
        [&] { return int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size()) > before; }, kLiveWaitMs);
}

QStringList motionTrays(const LiveWindowFixture& f)
{
    QStringList out;
    for (const TrayMessageRequest& t : f.trays) {
        if (t.title == QStringLiteral("Motion detected"))
            out << t.text;
    }
    return out;
}

} // namespace

// The button on a playing channel subscribes the camera; motion active, active,
// inactive, active gives two notifications naming camera and channel; a second tile
// of the channel follows the arming both ways.
TEST(OnvifClientMotion, ToolbarButtonArmsNotificationsOncePerEpisode)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera({"--channels", "2"});
    ASSERT_NE(device, nullptr);
    const QString source = f.token(device, 1);
    VideoWidget* first = f.play(0, device, source);
    VideoWidget* second = f.play(1, device, source);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(device->onvif_device.subscribed, 0);

    first->requestMotionAlert(); // what its toolbar button does
    EXPECT_EQ(f.requests(*f.sims[0], "Subscribe"), 1);
    EXPECT_EQ(device->onvif_device.subscribed, 1);
    EXPECT_TRUE(f.window->cameraEventIntake()->motionAlertArmed(f.key(device, source)));
    EXPECT_TRUE(first->motionAlertEnabled());
    EXPECT_TRUE(second->motionAlertEnabled()) << "every tile of the channel follows";
    if (FloatWidget* bar = first->floatWidget()) {
        EXPECT_EQ(bar->motionAlertsButton()->toolTip(), QStringLiteral("Motion notifications on \u2014 click to turn off"));
    }
    saveShot(f.window.get(), "motion-alert-armed");
    // The toolbar as the pointer over the tile shows it; it floats in its own window.
    first->showFloatWidget(true);
    saveShot(first->floatWidget(), "motion-alert-button-on");
    EXPECT_TRUE(f.env.prompts.isEmpty());

    const bool sequence[] = {true, true, false, true};
    for (bool active : sequence)
        ASSERT_TRUE(sendMotion(f, *f.sims[0], source, active));
    const QString name = QStringLiteral("%1 \u00B7 %2").arg(
        f.model()->deviceRowName(f.model()->index(0, 0)),
        f.model()->channelName(LiveWorkspace::channelFor(device, source)));
    EXPECT_EQ(motionTrays(f), QStringList({name, name}));
    // Motion on the other channel is not armed.
    ASSERT_TRUE(sendMotion(f, *f.sims[0], f.token(device, 0), true));
    EXPECT_EQ(motionTrays(f).size(), 2);

    second->requestMotionAlert();
    EXPECT_FALSE(first->motionAlertEnabled());
    EXPECT_FALSE(second->motionAlertEnabled());
    EXPECT_FALSE(f.window->cameraEventIntake()->motionAlertArmed(f.key(device, source)));
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, false));
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, true));
    EXPECT_EQ(motionTrays(f).size(), 2) << "disarmed";
    EXPECT_EQ(f.requests(*f.sims[0], "Subscribe"), 1) << "disarming leaves the subscription";
}

// Armed motion tells the operator where they can see it: with a tray host the
// balloon alone; without one (many desktops) the status bar's pill says it too.
TEST(OnvifClientMotion, WithoutATrayTheStatusBarTellsTheMotion)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    const QString source = f.token(device);
    VideoWidget* tile = f.play(0, device, source);
    ASSERT_NE(tile, nullptr);
    tile->requestMotionAlert();
    ASSERT_TRUE(f.window->cameraEventIntake()->motionAlertArmed(f.key(device, source)));
    auto* pill = f.window->findChild<QLabel*>(QStringLiteral("labelConnectionStatus"));
    ASSERT_NE(pill, nullptr);
    const QString name = f.model()->deviceRowName(f.model()->index(0, 0));

    for (const bool trayHost : {true, false}) {
        TrayMessage::setAvailabilityHandler([trayHost] { return trayHost; });
        f.trays.clear();
        ASSERT_TRUE(sendMotion(f, *f.sims[0], source, false));
        ASSERT_TRUE(sendMotion(f, *f.sims[0], source, true));
        ASSERT_EQ(motionTrays(f).size(), 1) << trayHost;
        EXPECT_TRUE(motionTrays(f)[0].startsWith(name)) << motionTrays(f)[0].toStdString();
        const QString told = QStringLiteral("Motion detected: ") + motionTrays(f)[0];
        if (trayHost)
            EXPECT_NE(pill->text(), told);
        else
            EXPECT_EQ(pill->text(), told);
    }
    TrayMessage::setAvailabilityHandler(nullptr);
}

// A polled camera is armed at once without a subscription; a camera without events
// and one that refuses Subscribe say why and arm nothing, the refusal leaving the
// device's error fields as they were.
TEST(OnvifClientMotion, ArmingRefusalsAndPolledCamera)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* polled = f.addCamera();
    ONVIF_DEVICE_EX* noEvents = f.addCamera({"--without", "events"});
    ONVIF_DEVICE_EX* refusing = f.addCamera();
    ASSERT_NE(polled, nullptr);
    ASSERT_NE(noEvents, nullptr);
    ASSERT_NE(refusing, nullptr);

    // Event poll on the first camera, from the device menu's entry.
    f.window->deviceTree()->setCurrentDeviceIndex(f.model()->index(0, 0));
    QAction* poll = nullptr;
    for (QAction* a : f.window->deviceActions())
        poll = a->objectName() == QLatin1String("Event poll") ? a : poll;
    ASSERT_NE(poll, nullptr);
    poll->setChecked(true);
    f.window->slotEventPoll();
    ASSERT_EQ(polled->onvif_device.pullPoint, 1);

    VideoWidget* polledTile = f.play(0, polled, f.token(polled));
    VideoWidget* noEventsTile = f.play(1, noEvents, f.token(noEvents));
    VideoWidget* refusingTile = f.play(2, refusing, f.token(refusing));
    ASSERT_NE(polledTile, nullptr);
    ASSERT_NE(noEventsTile, nullptr);
    ASSERT_NE(refusingTile, nullptr);

    f.window->cameraEventIntake()->toggleMotionAlerts(polledTile);
    EXPECT_TRUE(polledTile->motionAlertEnabled());
    EXPECT_EQ(f.requests(*f.sims[0], "Subscribe"), 0);
    EXPECT_TRUE(f.env.prompts.isEmpty());

    f.window->cameraEventIntake()->toggleMotionAlerts(noEventsTile);
    EXPECT_FALSE(noEventsTile->motionAlertEnabled());
    ASSERT_EQ(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].title, QStringLiteral("Motion notifications"));
    EXPECT_EQ(f.env.prompts[0].text, QStringLiteral("The camera did not report ONVIF event support."));
    EXPECT_EQ(f.requests(*f.sims[1], "Subscribe"), 0);

    ONVIF_DEVICE& onvif = refusing->onvif_device;
    onvif.timeout = 4000;
    onvif.errCode = 7;
    snprintf(onvif.fault.Reason, sizeof(onvif.fault.Reason), "%s", "kept reason");
    ASSERT_TRUE(f.sims[2]->control(R"({"fault": "fault:ter:ActionNotSupported"})"));
    f.env.prompts.clear();
    f.window->cameraEventIntake()->toggleMotionAlerts(refusingTile);
    ASSERT_TRUE(f.sims[2]->control(R"({"fault": null})"));
    EXPECT_FALSE(refusingTile->motionAlertEnabled());
    EXPECT_FALSE(f.window->cameraEventIntake()->motionAlertArmed(f.key(refusing, f.token(refusing))));
    EXPECT_EQ(f.requests(*f.sims[2], "Subscribe"), 1);
    ASSERT_EQ(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].text,
        QStringLiteral("Could not start the camera's event subscription. If this camera supports Event poll, you can "
                       "start it from the camera menu and try again."));
    EXPECT_EQ(onvif.timeout, 4000);
    EXPECT_EQ(onvif.errCode, 7);
    EXPECT_STREQ(onvif.fault.Reason, "kept reason");
    EXPECT_EQ(onvif.subscribed, 0);

    poll->setChecked(false);
    f.window->slotEventPoll();
}

// With the strip's switches: "Auto REC" refuses and disarms, a channel armed
// alone, by the bulk switch, and excluded.
TEST(OnvifClientMotion, MotionRecordingArmedTable)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    VideoWidget* tile = f.play(0, device, f.token(device));
    ASSERT_NE(tile, nullptr);
    const QString key = f.key(device, f.token(device));

    f.useStrip();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool armed;
        const char* prompt; // null: none
    };
    const Step steps[] = {
        {"Auto REC on refuses", [&] { f.autoRec.setChecked(true); f.window->recordingControls()->toggleMotionRecording(tile); }, false,
            "Turn off Auto REC first."},
        {"one channel", [&] { f.autoRec.setChecked(false); f.window->recordingControls()->toggleMotionRecording(tile); }, true, nullptr},
        {"Auto REC on disarms", [&] { f.autoRec.setChecked(true); }, false, nullptr},
        {"Auto REC off again", [&] { f.autoRec.setChecked(false); }, true, nullptr},
        {"turned off", [&] { f.window->recordingControls()->toggleMotionRecording(tile); }, false, nullptr},
        {"bulk", [&] { f.recOnMotion.setChecked(true); f.window->recordingControls()->refreshBulkMotionRecording(); }, true, nullptr},
        {"excluded", [&] { f.window->recordingControls()->toggleMotionRecording(tile); f.window->recordingControls()->refreshBulkMotionRecording(); }, false,
            nullptr},
        {"exclusion lifted", [&] { f.window->recordingControls()->toggleMotionRecording(tile); }, true, nullptr},
        {"bulk off keeps the channel", [&] { f.recOnMotion.setChecked(false); }, true, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        f.env.prompts.clear();
        s.act();
        EXPECT_EQ(f.window->recordingControls()->motionRecordingArmed(key), s.armed);
        EXPECT_EQ(tile->recording().motionEnabled(), s.armed);
        EXPECT_EQ(f.promptTexts(), s.prompt ? QStringList {QString::fromUtf8(s.prompt)} : QStringList());
        if (QByteArray(s.what) == "excluded") {
            EXPECT_EQ(f.window->recordingControls()->motionRecordingStatus().value(key), QStringLiteral("Motion recording off for this channel"));
        }
    }
    EXPECT_EQ(f.requests(*f.sims[0], "Subscribe"), 1) << "one subscription serves every arming";
}

// "REC on motion" over three new cameras: one subscription per refresh, the others
// waiting; a camera whose subscription failed is not tried again.
TEST(OnvifClientMotion, BulkRefreshSubscribesOneCameraPerTick)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* devices[3] = {};
    VideoWidget* tiles[3] = {};
    for (int i = 0; i < 3; i++) {
        devices[i] = f.addCamera();
        ASSERT_NE(devices[i], nullptr);
    }
    for (int i = 0; i < 3; i++) {
        tiles[i] = f.play(i, devices[i], f.token(devices[i]));
        ASSERT_NE(tiles[i], nullptr);
    }
    ASSERT_TRUE(f.sims[1]->control(R"({"fault": "fault:ter:ActionNotSupported"})"));
    f.useStrip();
    f.recOnMotion.setChecked(true);
    auto status = [&](int i) { return f.window->recordingControls()->motionRecordingStatus().value(f.key(devices[i], f.token(devices[i]))); };
    auto subscribes = [&](int i) { return f.requests(*f.sims[i], "Subscribe"); };
    const QString waiting = QStringLiteral("Waiting for event subscription");
    const QString failed = QStringLiteral("Event subscription failed \u2014 try Event poll");

    struct Tick {
        int subscribes[3];
        QString status[3];
        bool armed[3];
    };
    const Tick ticks[] = {
        {{1, 0, 0}, {QString(), waiting, waiting}, {true, false, false}},
        {{1, 1, 0}, {QString(), failed, waiting}, {true, false, false}},
        {{1, 1, 1}, {QString(), failed, QString()}, {true, false, true}},
        {{1, 1, 1}, {QString(), failed, QString()}, {true, false, true}},
    };
    int n = 0;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(n++);
        f.window->recordingControls()->refreshBulkMotionRecording();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(subscribes(i), t.subscribes[i]) << i;
            EXPECT_EQ(status(i), t.status[i]) << i;
            EXPECT_EQ(tiles[i]->recording().motionEnabled(), t.armed[i]) << i;
        }
    }
    EXPECT_TRUE(f.env.prompts.isEmpty()) << "the bulk refresh is quiet";

    // Turning the switch off forgets the failure: the next bulk run tries again.
    f.recOnMotion.setChecked(false);
    EXPECT_TRUE(f.window->recordingControls()->motionRecordingStatus().isEmpty());
    EXPECT_FALSE(tiles[0]->recording().motionEnabled());
    ASSERT_TRUE(f.sims[1]->control(R"({"fault": null})"));
    f.recOnMotion.setChecked(true);
    f.window->recordingControls()->refreshBulkMotionRecording();
    EXPECT_EQ(subscribes(1), 2);
    EXPECT_TRUE(tiles[1]->recording().motionEnabled());
}

// A channel armed for recording records on motion and stops after its time after
// motion (1 s); shown on two tiles it records once; with "Auto REC" on motion is
// ignored.
TEST(OnvifClientMotion, RecordsOnMotionOnceAndStopsAfterTheTail)
{
    LiveWindowFixture f;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    archive_register_recording_env();
    saveRecordPath(folder.path());
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    const QString source = f.token(device);
    const QString key = f.key(device, source);
    QSettings().setValue(QStringLiteral("liveWorkspace/v1/motionRecordingTailSeconds/") + key, 1);
    VideoWidget* a = f.play(0, device, source);
    VideoWidget* b = f.play(1, device, source);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    f.useStrip();
    f.window->recordingControls()->toggleMotionRecording(a);
    ASSERT_TRUE(f.window->recordingControls()->motionRecordingArmed(key));
    ASSERT_TRUE(a->recording().motionEnabled() && b->recording().motionEnabled());

    auto recordingTiles = [&] { return int(a->recording().inProgress()) + int(b->recording().inProgress()); };
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, true));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a->recording().isRecordingLocally() || b->recording().isRecordingLocally(); }, kLiveWaitMs));
    EXPECT_EQ(recordingTiles(), 1) << "one channel records once";
    EXPECT_TRUE(a->recording().inProgress()) << "on its first visible tile";
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, true));
    EXPECT_EQ(recordingTiles(), 1);
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordingTiles() == 0; }, kLiveWaitMs)) << "ends after the tail";

    // Auto REC on: it records the ready tiles itself, and motion starts nothing.
    f.autoRec.setChecked(true);
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, true));
    ASSERT_TRUE(sendMotion(f, *f.sims[0], source, false));
    EXPECT_FALSE(a->recording().motionRunning() || b->recording().motionRunning());
    EXPECT_FALSE(a->recording().motionEnabled() || b->recording().motionEnabled());
    f.autoRec.setChecked(false);

}

// A channel shown only on a parked tile that its motion recording kept playing: the
// tile is told when motion ends and stops after its time after motion, but new
// motion starts no recording on it.
TEST(OnvifClientMotion, HiddenOnlyTileStartsNothing)
{
    LiveWindowFixture f;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    archive_register_recording_env();
    saveRecordPath(folder.path());
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* other = f.addCamera();
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(device, nullptr);
    const QString source = f.token(device);
    const QString key = f.key(device, source);
    QSettings().setValue(QStringLiteral("liveWorkspace/v1/motionRecordingTailSeconds/") + key, 1);
    VideoWidget* visible = f.play(0, other, f.token(other));
    VideoWidget* hidden = f.play(1, device, source);
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(hidden, nullptr);
    f.useStrip();
    f.window->recordingControls()->toggleMotionRecording(hidden);
    ASSERT_TRUE(f.window->recordingControls()->motionRecordingArmed(key));
    ASSERT_TRUE(sendMotion(f, *f.sims[1], source, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden->recording().isRecordingLocally(); }, kLiveWaitMs));

    // One zone: the first tile stays, the recording one is parked with its stream.
    f.wall()->setLayoutMode(1);
    ASSERT_EQ(f.wall()->getWidgetNums(), 1);
    ASSERT_EQ(f.wall()->getWidget(0), visible);
    ASSERT_FALSE(hidden->openState().suspended);
    ASSERT_TRUE(f.wall()->liveMediaTiles().contains(qMakePair(0, hidden)));

    ASSERT_TRUE(sendMotion(f, *f.sims[1], source, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hidden->recording().inProgress(); }, kLiveWaitMs))
        << "the hidden tile is told and ends after its time after motion";
    ASSERT_FALSE(hidden->openState().suspended) << "no tick ran: not suspended yet";
    ASSERT_TRUE(hidden->recording().canStartNow());

    ASSERT_TRUE(sendMotion(f, *f.sims[1], source, true));
    QApplication::processEvents();
    EXPECT_FALSE(hidden->recording().inProgress()) << "motion starts nothing on a hidden-only tile";
    EXPECT_FALSE(visible->recording().inProgress());
}
