// The live event centre: its duration, outcome and naming rules as tables, the
// window over a stored history (one window, filter kept or dropped, ongoing only),
// the camera names of the device list, and incidents of a real stream that stops
// and comes back.
#include "ui/live/live_event_center.h"

#include "ui/live/live_camera_events_panel.h"
#include "tests/ui/live/live_window_fixture.h"
#include "ui/live/live_opener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>

using namespace vxtest;

namespace {

// Checks the event centre on three levels: its text rules alone, a window over incidents written
// to the settings beforehand, and a window following a live stream. Cameras are identified by
// diagnostic keys, made here from plain text or from a device's channels, and a separate map turns
// keys into names. In the stored case the settings must be filled before the main window is
// created. In the live cases the centre is opened first, then the server or camera simulator is
// driven and the event loop runs until the change arrives.
QString keyOf(const char* text)
{
    return LiveDiagnostics::cameraKey(QString::fromLatin1(text));
}

// Goes through History::toSettings, so the map has the form the application itself stores and
// follows any change to that format. An ongoing incident is passed with outcome 0 and an end time
// of 0.
QVariantMap storedIncident(const QString& camera, int issue, int outcome, qint64 started, qint64 ended)
{
    LiveDiagnostics::History one;
    LiveDiagnostics::Incident i;
    i.camera = camera;
    i.issue = LiveDiagnostics::Issue(issue);
    i.outcome = outcome;
    i.started = started;
    i.ended = ended;
    i.main = true;
    one.incidents.append(i);
    return one.toSettings().first().toMap();
}

QStringList comboTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); i++)
        out << box->itemText(i);
    return out;
}

} // namespace

// Durations are cut to whole seconds, not rounded: 59999 ms gives 59 s. Minutes are not carried
// into hours, so 3725000 ms, or 3725 s, reads 62 min 5 s. A negative duration is unknown.
TEST(LiveEventCenter, DurationAndOutcomeTexts)
{
    const struct {
        qint64 ms;
        const char* text;
    } durations[] = {
        {0, "0 s"}, {59999, "59 s"}, {60000, "1 min 0 s"}, {3725000, "62 min 5 s"}, {-1, "Unknown"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(LiveEventCenterText::duration(d.ms), QString::fromUtf8(d.text)) << d.ms;
    // The index is the stored outcome number. The empty fifth entry stands for a number past the
    // known ones, which gives an empty text just as -1 does.
    const char* outcomes[] = {"Ongoing", "Video restored", "Monitoring stopped", "Previous session ended", ""};
    for (int o = 0; o < 5; o++)
        EXPECT_EQ(LiveEventCenterText::outcome(o), QString::fromUtf8(outcomes[o])) << o;
    EXPECT_TRUE(LiveEventCenterText::outcome(-1).isEmpty());
}

// First-met order, unknown cameras numbered as met, a stable sort by name.
TEST(LiveEventCenter, CameraListNamesAndOrder)
{
    LiveDiagnostics::History history;
    // The first-met order is d, b, x, a, y, c; the second b adds nothing. Sorted by name, the two
    // Gates come first with a before c because a was met first, then Lobby, the two unavailable
    // cameras and Yard.
    const char* order[] = {"d", "b", "x", "a", "b", "y", "c"};
    for (const char* k : order) {
        LiveDiagnostics::Incident i;
        i.camera = keyOf(k);
        history.incidents.append(i);
    }
    // Two ways of being unknown: x is missing from the map and y is present with an empty name.
    // Both get a number.
    QHash<QString, QString> names = {
        {keyOf("a"), "Gate"}, {keyOf("b"), "Lobby"}, {keyOf("c"), "Gate"}, {keyOf("d"), "Yard"}, {keyOf("y"), ""}};
    // The map is also an output: the call writes the made-up names for x and y into it, where the
    // checks below read them.
    const QStringList cameras = LiveEventCenterText::cameras(history, names);
    EXPECT_EQ(cameras, QStringList({keyOf("a"), keyOf("c"), keyOf("b"), keyOf("x"), keyOf("y"), keyOf("d")}));
    EXPECT_EQ(names[keyOf("x")], QStringLiteral("Unavailable camera or channel 1"));
    EXPECT_EQ(names[keyOf("y")], QStringLiteral("Unavailable camera or channel 2"));
}

// Names as the device list knows them: a device, its channel rows "device · channel"
// unless aliased; a second open raises the first window; the filter follows the
// history; the ongoing-only box; a new window on the same settings closes what was
// ongoing as "Previous session ended".
TEST(LiveEventCenter, WindowOverStoredHistory)
{
    WindowTestEnv env;
    PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin",
        {"--channels", "2", "--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"}));
    ONVIF_DEVICE_EX* device = addSimDevice(env.store, sim);
    ASSERT_NE(device, nullptr);
    const QStringList tokens = onvifVideoSourceTokens(device);
    ASSERT_EQ(tokens.size(), 2);
    DeviceModel* model = env.store.deviceModel;
    const LiveWorkspace::Channel ch1 = LiveWorkspace::channelFor(device, tokens[0]);
    const LiveWorkspace::Channel ch2 = LiveWorkspace::channelFor(device, tokens[1]);
    // Only the second channel gets an alias, so the names below cover both forms: the first
    // channel joins device and row name, the second shows the alias alone.
    model->setChannelAlias(ch2, QStringLiteral("Back door"));
    const QString k1 = LiveDiagnostics::cameraKey(ch1.key());
    const QString k2 = LiveDiagnostics::cameraKey(ch2.key());
    const QString gone = keyOf("gone");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Listed newest start first, the order the table shows. The second lasts 90000 - 20000 = 70000
    // ms, shown as 1 min 10 s, and the third 200000 - 140000 = 60000 ms, shown as 1 min 0 s. The
    // key "gone" belongs to no device in the list.
    QVariantList stored = {
        storedIncident(k1, 2, 0, now - 5000, 0),
        storedIncident(gone, 6, 1, now - 90000, now - 20000),
        storedIncident(k2, 3, 2, now - 200000, now - 140000),
    };
    QSettings().setValue(QStringLiteral("liveDiagnostics/v1/incidents"), stored);

    OnvifClient window;
    const QHash<QString, QString> names = window.liveOpener()->liveDiagnosticNames();
    const QString deviceName = model->index(0, 0).data().toString();
    // The first child row of the first device, which is the model's row for channel 1.
    const QString ch1Row = model->index(0, 0, model->index(0, 0)).data().toString();
    EXPECT_EQ(names.value(k1), QStringLiteral("%1 \u00B7 %2").arg(deviceName, ch1Row));
    EXPECT_EQ(names.value(k2), QStringLiteral("Back door"));
    // An empty source token gives the channel of the device as a whole, which is named by the
    // device alone.
    EXPECT_EQ(names.value(LiveDiagnostics::cameraKey(LiveWorkspace::channelFor(device, QString()).key())), deviceName);

    window.cameraEventIntake()->showLiveEventCenter();
    QDialog* centre = window.cameraEventIntake()->liveEventCenterWindow();
    ASSERT_NE(centre, nullptr);
    window.cameraEventIntake()->showLiveEventCenter();
    EXPECT_EQ(window.cameraEventIntake()->liveEventCenterWindow(), centre);
    // Counted among the main window's children as well, since an equal pointer alone would not
    // show that a second centre had been created and left behind.
    EXPECT_EQ(window.findChildren<LiveEventCenter*>().size(), 1);
    auto* tabs = centre->findChild<QTabWidget*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Camera events"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Connections"));
    // The widget is looked up by object name as a plain QWidget and its type is then checked with
    // dynamic_cast, so a different widget under that name fails the test.
    EXPECT_NE(dynamic_cast<LiveCameraEvents::Panel*>(centre->findChild<QWidget*>(QStringLiteral("liveCameraEventsPanel"))),
        nullptr);

    auto* combo = centre->findChild<QComboBox*>(QStringLiteral("comboCamera"));
    auto* ongoing = centre->findChild<QCheckBox*>(QStringLiteral("checkOngoing"));
    auto* table = centre->findChild<QTableWidget*>(QStringLiteral("tableIncidents"));
    auto* counts = centre->findChild<QLabel*>(QStringLiteral("labelCounts"));
    // Sorted by name.
    EXPECT_EQ(comboTexts(combo), QStringList({QStringLiteral("All cameras"), QStringLiteral("Back door"),
                                     QStringLiteral("Unavailable camera or channel 1"), names.value(k1)}));
    ASSERT_EQ(table->rowCount(), 3);
    // The stored ongoing incident closed with the previous session.
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("Previous session ended"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Main"));
    EXPECT_EQ(table->item(0, 3)->text(), LiveDiagnostics::issueText(LiveDiagnostics::IssueConnectFailed));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Unavailable camera or channel 1"));
    EXPECT_EQ(table->item(1, 5)->text(), QStringLiteral("1 min 10 s"));
    EXPECT_EQ(table->item(2, 5)->text(), QStringLiteral("1 min 0 s"));
    // The ongoing count is 0 although one incident was stored as ongoing, because loading has
    // already closed it.
    EXPECT_EQ(counts->text(), QStringLiteral("Shown: 3 \u00B7 Ongoing for selection: 0 \u00B7 Total history: 3"));

    tabs->setCurrentIndex(1);
    saveShot(centre, "live-event-center-connections");
    tabs->setCurrentIndex(0);
    // A filter on one camera; it is kept across refreshes while the camera has incidents.
    combo->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it to apply the filter.
    emit combo->activated(1);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Back door"));
    ongoing->setChecked(true);
    EXPECT_EQ(table->rowCount(), 0);
    // With no rows left the label explains the empty table instead of giving counts.
    EXPECT_EQ(counts->text(), QStringLiteral("No ongoing incidents for this selection."));
    ongoing->setChecked(false);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Back door"));

    // The camera's incidents leave the history: the filter drops to all cameras.
    QSettings().setValue(QStringLiteral("liveDiagnostics/v1/incidents"), QVariantList {stored[0], stored[1]});
    centre->close();
    QApplication::processEvents();
    // Deleting on close posts a DeferredDelete event, which processEvents does not deliver at this
    // level. It is sent explicitly so that the pointer can be checked straight away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.cameraEventIntake()->liveEventCenterWindow(), nullptr) << "deleted on close";
    // A second main window loads the shortened list from the settings. The Back door incident is
    // no longer in it, which leaves two rows under all cameras.
    OnvifClient second;
    second.cameraEventIntake()->showLiveEventCenter();
    auto* centre2 = second.cameraEventIntake()->liveEventCenterWindow();
    ASSERT_NE(centre2, nullptr);
    auto* table2 = centre2->findChild<QTableWidget*>(QStringLiteral("tableIncidents"));
    EXPECT_EQ(table2->rowCount(), 2);
    centre2->close();
}

// A playing tile whose RTSP server stops gets an ongoing incident with its issue;
// the server back gives "Video restored"; every change is stored and announced.
TEST(LiveEventCenter, StoppedServerOpensAndRestoredVideoClosesAnIncident)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    // Kept because the server must come back on the same port; the tile goes on reconnecting to
    // the address it was first given.
    const int port = f.server.port();
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    VideoWidget* tile = f.play(0, device, f.token(device));
    ASSERT_NE(tile, nullptr);
    // The lambda is called at once: it copies the tile's current timing and changes two values,
    // leaving the others alone. The short reconnect and no-data times keep the test from waiting
    // for the normal ones.
    tile->setTiming([&] {
        VideoWidget::Timing t = tile->timing();
        t.reconnectMs = 300;
        t.noDataSeconds = 2;
        return t;
    }());
    f.window->cameraEventIntake()->showLiveEventCenter();
    auto* table = f.window->cameraEventIntake()->liveEventCenterWindow()->findChild<QTableWidget*>(QStringLiteral("tableIncidents"));
    const QString key = f.key(device, f.token(device));
    // A reference, so the waits below see the history change while the event loop runs.
    const auto& history = f.window->liveOpener()->liveDiagnosticHistory();

    f.server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The empty check comes first because first() needs at least one incident.
        return !history.incidents.isEmpty() && history.incidents.first().outcome == 0;
    }, kLiveWaitMs));
    // A copy, so the camera and issue stay those of the moment the outage was seen even if the
    // history changes afterwards.
    const LiveDiagnostics::Incident open = history.incidents.first();
    EXPECT_EQ(open.camera, key);
    ASSERT_GE(table->rowCount(), 1) << "the window follows the history";
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("Ongoing"));
    EXPECT_EQ(table->item(0, 3)->text(), LiveDiagnostics::issueText(open.issue));
    EXPECT_NE(open.issue, LiveDiagnostics::IssueNone);
    // The stored list is compared by length while the incident is still open, which shows that it
    // is saved on opening and not only once it ends.
    EXPECT_EQ(QSettings().value(QStringLiteral("liveDiagnostics/v1/incidents")).toList().size(),
        history.incidents.size());

    ASSERT_TRUE(f.server.start("rtsp_server.py", {"--port", std::to_string(port)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.incidents.first().outcome == 1; }, kLiveWaitMs));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("Video restored"));
}

// Camera events reach the panel of an open centre.
TEST(LiveEventCenter, CameraEventsRedrawThePanel)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    VideoWidget* tile = f.play(0, device, f.token(device));
    ASSERT_NE(tile, nullptr);
    f.window->cameraEventIntake()->toggleMotionAlerts(tile);
    // The alerts must be subscribed before the simulator reports motion, otherwise there is no
    // subscription to carry the event to the panel.
    ASSERT_EQ(device->onvif_device.subscribed, 1);
    f.window->cameraEventIntake()->showLiveEventCenter();
    auto* panel = dynamic_cast<LiveCameraEvents::Panel*>(
        f.window->cameraEventIntake()->liveEventCenterWindow()->findChild<QWidget*>(QStringLiteral("liveCameraEventsPanel")));
    ASSERT_NE(panel, nullptr);
    // Taken after the centre is open, so redraws from opening it are not mistaken for the arrival
    // of the event.
    const int before = panel->redrawCount();
    ASSERT_TRUE(f.sims[0]->control(motionJson(f.token(device), true)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->redrawCount() > before; }, kLiveWaitMs));
    auto* table = panel->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->rowCount(), 1);
    saveShot(f.window->cameraEventIntake()->liveEventCenterWindow(), "live-event-center-events");
}
