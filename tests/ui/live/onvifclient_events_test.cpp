// Camera event intake of the main window against the camera simulator: push and
// pull roads into the history and the viewer, the drain's bounds, the poll
// back-off, event action rules and the motion pop-up.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/live_camera_events.h"
#include "app/live_diagnostics.h"
#include "app/text_field.h"
#include "tests/common/test_util.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/device_busy_mark.h"
#include "onvif/events/onvif_event_renew.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"
#include "ui/live/event_action_setting.h"
#include "ui/live/event_intake_timing.h"
#include "ui/live/event_viewer.h"
#include "ui/live/md_popup_window.h"
#include "ui/kit/tray_message.h"
#include "app/worker_registry.h"
#include "ui/wall/widget_manager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using vxtest::processUntil;

// The window, simulator and device that most tests here share. The members are declared so that
// env outlives sim and sim outlives window. device is the pointer handed back by env.store, so it
// must not be used once env is gone. start() has to succeed before any other method is called.
struct EventsWindow {
    vxtest::WindowTestEnv env;
    vxtest::CameraSim sim;
    std::unique_ptr<OnvifClient> window;
    ONVIF_DEVICE_EX* device = nullptr;
    QList<TrayMessageRequest> trays;

    // Brings everything up in the order each step depends on: the simulator gives the port, the
    // window becomes the record's owner, and the device read supplies the profile. Every failure
    // records a test failure and returns false, so callers wrap the call in ASSERT_TRUE to stop
    // there.
    bool start(const std::vector<std::string>& simArgs = {"--channels", "2"})
    {
        // The timing values live outside this object and are changed by some tests, so they are
        // put back to their defaults before the window starts its work as well as in the
        // destructor.
        eventIntakeTiming() = EventIntakeTiming();
        TrayMessage::setHandler([this](const TrayMessageRequest& r) { trays.append(r); });
        if (!sim.start("wsse", "admin", "admin", simArgs))
            return refused("the camera simulator did not start");
        window = std::make_unique<OnvifClient>();
        if (!window->cameraEventIntake()->eventReceiverRunning())
            return refused("the event receiver did not start");
        device = addSim(sim.port());
        if (device == nullptr || !window->deviceList()->startDeviceRead(device))
            return refused("the device read did not start");
        // info_thread turns zero when the read worker has ended. Only then is curProfile looked at
        // below, because the worker may still be filling the record before that.
        if (!processUntil([this] { return device->info_thread == 0; }))
            return refused("the device read did not end");
        // The slots called by toggle() take no device argument, so the device's row is made
        // current here, before a test calls them.
        window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        if (device->onvif_device.curProfile == nullptr)
            return refused("the device read gave no profile");
        return true;
    }
    // ADD_FAILURE does not leave the function, so this returns false to let start() report the
    // reason and give up in one statement.
    static bool refused(const char* why)
    {
        ADD_FAILURE() << "events window not ready: " << why;
        return false;
    }
    // Needs window to exist already, as the record is tied to it as owner. The record is a local,
    // so callers must keep the pointer the store returns, which they check against null where it
    // matters.
    ONVIF_DEVICE_EX* addSim(int port)
    {
        ONVIF_DEVICE_EX record = vxtest::simRecord(port);
        record.owner = window.get();
        return env.store.addDevice(&record);
    }
    ~EventsWindow()
    {
        // The window goes first, while the simulator, the store and the tray handler are still
        // there for anything it does on the way out. The handler captures this, so it must be
        // cleared before the object's members are destroyed.
        window.reset();
        TrayMessage::setHandler(nullptr);
        eventIntakeTiming() = EventIntakeTiming();
    }
    // Looks the action up by its object name, not by its text, because the text changes with the
    // state ("Event poll" becomes "Stop event poll"). Gives null for an unknown name, so toggle()
    // must be passed one that exists.
    QAction* action(const char* name)
    {
        for (QAction* a : window->deviceActions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }
    // Imitates a click on a checkable menu entry. setChecked() does not emit triggered(), so the
    // slot is called by hand after the check state it reads has been set. Any name other than
    // "Event subscribe" goes to the poll slot.
    void toggle(const char* name, bool on)
    {
        QAction* a = action(name);
        a->setChecked(on);
        if (QByteArray(name) == "Event subscribe")
            window->slotEventSubscribe();
        else
            window->slotEventPoll();
    }
    QString channelKey(const QString& source) const
    {
        return LiveDiagnostics::cameraKey(LiveWorkspace::channelFor(device, source).key());
    }
    // Counts over the simulator's whole request log, so the tests compare running totals:
    // Unsubscribe is 1 after the push road ends and 2 after the pull point is dropped as well.
    int requests(const std::string& op) const
    {
        int n = 0;
        for (const vxtest::SimRequest& r : sim.requests())
            n += r.op == op;
        return n;
    }
};

// For "VideoSource_2" and true this gives {"events_motion": {"source": "VideoSource_2", "active":
// true}}. The source is inserted without escaping, so it must hold no quotes or backslashes.
std::string motionJson(const char* source, bool active)
{
    return std::string(R"({"events_motion": {"source": ")") + source + R"(", "active": )" +
        (active ? "true" : "false") + "}}";
}

// A list of count messages; the ones named by motionAt carry a motion topic.
_NotificationMessageList* makeList(int count, const std::function<bool(int)>& motionAt)
{
    // Starts as null and is filled in by the first add, so a count of 0 returns a null list. The
    // remote device test uses that as its empty notification.
    _NotificationMessageList* head = nullptr;
    for (int i = 0; i < count; i++) {
        _NotificationMessageList* node = onvif_add_NotificationMessage(&head);
        snprintf(node->NotificationMessage.Topic, sizeof(node->NotificationMessage.Topic), "%s",
            motionAt(i) ? "tns1:RuleEngine/CellMotionDetector/Motion" : "tns1:Device/Trigger/DigitalInput");
        // The time carries the message's index, so a test can tell which messages were kept:
        // 1700000050 is the message with index 50.
        node->NotificationMessage.Message.UtcTime = 1700000000 + i;
    }
    return head;
}

// Hands a list to the intake the way the event receiver would, without any network. Ownership of
// the list passes to the intake whatever the path is, so the caller must not free or reuse it. It
// only queues: the effects show once the interface thread has processed its events. It is also
// called from a plain thread below.
void enqueue(OnvifClient& window, const char* path, _NotificationMessageList* list)
{
    Notify_REQ req {};
    snprintf(req.PostUri, sizeof(req.PostUri), "%s", path);
    req.MessageList = list;
    window.cameraEventIntake()->onEventNotify(&req);
    EXPECT_EQ(req.MessageList, nullptr) << "the queue takes the list over";
}

// The intake finds the device by the number straight after "/subscription", which is its index in
// the store: index 0 gives "/subscription0/1700000000". The path has to be built after the device
// was added, as it depends on its place there.
QString subscriptionPath(OnvifClient&, DeviceData& store, ONVIF_DEVICE_EX* device)
{
    return QStringLiteral("/subscription%1/1700000000").arg(store.getDeviceIndex(device));
}

} // namespace

// Subscribe, motion on the second channel, then the same by polling; switching
// ends the subscription, and a failed renewal subscribes once again.
TEST(OnvifClientEvents, PushAndPullRoadsReachTheHistoryAndTheViewer)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    const auto& history = w.window->cameraEventIntake()->liveCameraEventHistory();

    w.toggle("Event subscribe", true);
    // Checked with no event processing in between, so the slot must have completed the Subscribe
    // exchange by the time it returns.
    ASSERT_EQ(w.device->onvif_device.subscribed, 1);
    EXPECT_EQ(w.action("Event subscribe")->text(), QStringLiteral("Event unsubscribe"));
    ASSERT_TRUE(w.sim.control(motionJson("VideoSource_2", true)));
    ASSERT_TRUE(processUntil([&] { return history.events.size() == 1; }));
    // A reference into the history's list, not a copy. It may only be read until the next event is
    // appended, which is why all checks on it come before polling starts.
    const LiveCameraEvents::Event& pushed = history.events.last();
    EXPECT_EQ(pushed.kind, LiveCameraEvents::Motion);
    EXPECT_EQ(pushed.state, 1);
    EXPECT_EQ(pushed.channelKey, w.channelKey(QStringLiteral("VideoSource_2")));
    EXPECT_EQ(pushed.channelName,
        w.env.store.deviceModel->channelName(LiveWorkspace::channelFor(w.device, QStringLiteral("VideoSource_2"))));
    EXPECT_FALSE(pushed.channelName.isEmpty());
    // The history holds the topic without its "tns1:" prefix, while the viewer's table below shows
    // it as the camera sent it.
    EXPECT_EQ(pushed.topic, QStringLiteral("RuleEngine/CellMotionDetector/Motion"));

    // The viewer shows the stored message on top and follows new ones of its device.
    EventViewer viewer(&w.device->onvif_device, nullptr, Qt::Window);
    // The viewer is made outside the window, so the signal is connected by hand. The row it
    // already has can only come from its constructor reading the device's stored messages, since
    // the signal for that message was emitted before the connection existed.
    QObject::connect(w.window.get(), &OnvifClient::eventNotifyEx, &viewer, &EventViewer::slotEventNotifyEx);
    auto* table = viewer.findChild<QTableWidget*>(QStringLiteral("tableEvent"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("tns1:RuleEngine/CellMotionDetector/Motion"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(table->item(0, 5)->text().contains(QStringLiteral("IsMotion:true")));

    // Poll: Unsubscribe goes out first, then motion arrives by PullMessages.
    w.toggle("Event poll", true);
    EXPECT_EQ(w.requests("Unsubscribe"), 1);
    EXPECT_EQ(w.device->onvif_device.subscribed, 0);
    ASSERT_EQ(w.device->onvif_device.pullPoint, 1);
    EXPECT_FALSE(w.action("Event subscribe")->isChecked());
    EXPECT_EQ(w.action("Event poll")->text(), QStringLiteral("Stop event poll"));
    // Motion is raised only after a pull has been seen at the simulator, so the second event is
    // known to come in while the pull road is at work.
    ASSERT_TRUE(processUntil([&] { return w.requests("PullMessages") >= 1; }));
    ASSERT_TRUE(w.sim.control(motionJson("VideoSource_2", false)));
    ASSERT_TRUE(processUntil([&] { return history.events.size() == 2; }));
    EXPECT_EQ(history.events.last().state, 2);
    EXPECT_EQ(history.events.last().channelKey, w.channelKey(QStringLiteral("VideoSource_2")));
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(table->item(0, 5)->text().contains(QStringLiteral("IsMotion:false"))) << "newest on top";
    // Pictures are written only when VX_SHOTS_DIR is set; an ordinary run skips this block and
    // never shows the viewer.
    if (const QString shots = qEnvironmentVariable("VX_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        viewer.show();
        QCoreApplication::processEvents();
        viewer.grab().save(shots + QStringLiteral("/event-viewer.png"));
    }

    // The device menu's states follow the device it is shown for.
    w.action("Event poll")->setChecked(false);
    w.action("Event poll")->setText(QStringLiteral("Event poll"));
    w.action("Event subscribe")->setChecked(true);
    // The lines above put both actions into a state that contradicts the device, which is polling
    // and not subscribed. The sync therefore has to correct check marks and text from the device
    // record; it could not pass by leaving them alone.
    w.window->cameraEventIntake()->syncEventActions(w.device);
    EXPECT_TRUE(w.action("Event poll")->isChecked());
    EXPECT_EQ(w.action("Event poll")->text(), QStringLiteral("Stop event poll"));
    EXPECT_FALSE(w.action("Event subscribe")->isChecked());
    EXPECT_EQ(w.action("Event subscribe")->text(), QStringLiteral("Event subscribe"));

    w.toggle("Event poll", false);
    EXPECT_EQ(w.device->onvif_device.pullPoint, 0);
    EXPECT_EQ(w.device->event_poll_thread, pthread_t(0)) << "the worker ended and was joined";
    EXPECT_EQ(w.requests("Unsubscribe"), 2);
    w.window->cameraEventIntake()->syncEventActions(w.device);
    EXPECT_FALSE(w.action("Event poll")->isChecked());
    EXPECT_EQ(w.action("Event poll")->text(), QStringLiteral("Event poll"));
}

// With a termination time of 2 the first renewal is due after about a second. The simulator
// refuses it, and a second Subscribe in its log shows that the client made a new subscription
// instead of giving up.
TEST(OnvifClientEvents, FailedRenewalSubscribesOnceMore)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    w.device->onvif_device.terminationTime = 2; // renewed after a second
    w.toggle("Event subscribe", true);
    ASSERT_EQ(w.requests("Subscribe"), 1);
    ASSERT_TRUE(w.sim.control(R"({"events_renew_fail": true})"));
    // Waits for at least two, not exactly two: renewals keep being refused until the switch is
    // turned back, so a slow run may see a further Subscribe. The last check allows for that too.
    ASSERT_TRUE(processUntil([&] { return w.requests("Subscribe") >= 2; }));
    ASSERT_TRUE(w.sim.control(R"({"events_renew_fail": false})"));
    // The timer subscribes again on its own thread: taken off the timer (which waits
    // for a report under way), the record is read as the timer left it.
    onvif_event_timer_del(&w.device->onvif_device);
    EXPECT_EQ(w.device->onvif_device.subscribed, 1);
    EXPECT_GE(w.requests("Subscribe"), 2);
}

// A camera that names its subscriptions by a query in their address, or by
// reference parameters alone: Renew, PullMessages and Unsubscribe reach the
// subscription, so motion comes in on both roads and the camera is left with none.
TEST(OnvifClientEvents, SubscriptionsNamedByQueryOrReferenceParameters)
{
    for (const char* mode : {"query", "header"}) {
        SCOPED_TRACE(mode);
        // Declared inside the loop, so each mode gets its own simulator and window and the request
        // totals start from zero again.
        EventsWindow w;
        ASSERT_TRUE(w.start());
        // Must be set before subscribing, since the address form is what the camera answers to
        // Subscribe and what the later requests are built on.
        ASSERT_TRUE(w.sim.control(std::string(R"({"events_address": ")") + mode + "\"}"));
        const auto& history = w.window->cameraEventIntake()->liveCameraEventHistory();

        w.device->onvif_device.terminationTime = 2; // renewed every second
        w.toggle("Event subscribe", true);
        ASSERT_EQ(w.device->onvif_device.subscribed, 1);
        ASSERT_TRUE(w.sim.control(motionJson("VideoSource_2", true)));
        ASSERT_TRUE(processUntil([&] { return history.events.size() == 1; }));
        EXPECT_EQ(history.events.last().state, 1);
        EXPECT_EQ(history.events.last().channelKey, w.channelKey(QStringLiteral("VideoSource_2")));
        // A refused renewal would subscribe again before the second one.
        ASSERT_TRUE(processUntil([&] { return w.requests("Renew") >= 2; }));
        // Two renewals have gone out and there is still one Subscribe, so the first renewal
        // reached the subscription and was accepted.
        EXPECT_EQ(w.requests("Subscribe"), 1);

        w.toggle("Event poll", true);
        ASSERT_EQ(w.device->onvif_device.pullPoint, 1);
        EXPECT_EQ(w.sim.state().find("push:"), std::string::npos) << "Unsubscribe reached the push subscription";
        ASSERT_TRUE(processUntil([&] { return w.requests("PullMessages") >= 1; }));
        ASSERT_TRUE(w.sim.control(motionJson("VideoSource_2", false)));
        ASSERT_TRUE(processUntil([&] { return history.events.size() == 2; }));
        EXPECT_EQ(history.events.last().state, 2);

        w.toggle("Event poll", false);
        EXPECT_NE(w.sim.state().find("\"events\": []"), std::string::npos) << "Unsubscribe reached the pull point";
    }
}

// The sound forms of the intake's faults, one row each.
TEST(OnvifClientEvents, MendsTable)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    OnvifClient& window = *w.window;
    const QString path = subscriptionPath(window, w.env.store, w.device);

    {
        SCOPED_TRACE("one entry of 150 messages, motion last only");
        // sysConfig() gives read access only, so the test casts to switch the pop-up on. It is
        // switched off again at the end of the block so that later motion messages raise none.
        const_cast<SysConfig&>(window.sysConfig()).popupVideoWindow = true;
        QSignalSpy counts(&window, &OnvifClient::eventNotifyEx);
        // Only the last of 150 messages is motion, so the pop-up appears only if the drain looks
        // through the whole entry, past the first message and past the 100 that are kept.
        enqueue(window, path.toUtf8().constData(), makeList(150, [](int i) { return i == 149; }));
        ASSERT_TRUE(processUntil([&] { return counts.size() == 1; }));
        EXPECT_EQ(counts.first().at(1).toInt(), 150);
        EXPECT_EQ(window.cameraEventIntake()->liveCameraEventHistory().events.size(), 150);
        // Three different numbers apply here: the signal reports 150 messages and the history
        // stores 150, but the device's own list is cut to 100. The oldest 50 go, so the head is
        // the message with index 50, time 1700000000 + 50.
        EXPECT_EQ(w.device->onvif_device.notifyCount, 100u);
        EXPECT_EQ(onvif_get_NotificationMessages_nums(w.device->onvif_device.NotificationMessages), 100);
        EXPECT_EQ(w.device->onvif_device.NotificationMessages->NotificationMessage.Message.UtcTime, 1700000050)
            << "the newest 100 stay";
        ASSERT_NE(window.cameraEventIntake()->motionPopup(), nullptr) << "the motion message raised the pop-up";
        EXPECT_TRUE(window.cameraEventIntake()->motionPopup()->isVisible());
        const_cast<SysConfig&>(window.sysConfig()).popupVideoWindow = false;
    }
    {
        SCOPED_TRACE("paths naming no device");
        const int before = window.cameraEventIntake()->liveCameraEventHistory().events.size();
        QSignalSpy counts(&window, &OnvifClient::eventNotifyEx);
        // Covers an index beyond the store, a missing number, a non-number, another prefix, an
        // empty path and a number too large for an integer. enqueue() also checks that the list is
        // taken over in each case, although no device gets it.
        for (const char* bad : {"/subscription7/1", "/subscription/1", "/subscriptionx", "/other/0", "",
                 "/subscription99999999999999999999/1"})
            enqueue(window, bad, makeList(3, [](int) { return true; }));
        // There is no event to wait for when nothing should happen, so the loop is run twice to
        // give a drain the chance to show itself.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.cameraEventIntake()->liveCameraEventHistory().events.size(), before);
        EXPECT_EQ(counts.size(), 0);
    }
    {
        SCOPED_TRACE("entries still queued when the window goes are released");
        // No events are processed after this, so the five messages are still in the queue when w
        // destroys the window at the end of the test.
        enqueue(window, path.toUtf8().constData(), makeList(5, [](int) { return false; }));
    }
}

// Notifications queued before the interface thread drains wake it once; the
// drain takes them all in order, and the next one finds the queue empty and
// wakes it again. A notification from a thread wakes it the same way.
TEST(OnvifClientEvents, QueuedNotificationsWakeTheDrainOnce)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    OnvifClient& window = *w.window;
    CameraEventIntake* intake = window.cameraEventIntake();
    const QByteArray path = subscriptionPath(window, w.env.store, w.device).toUtf8();
    const auto& history = intake->liveCameraEventHistory();
    // Clears out whatever start() left pending, so that the count taken next and the spies below
    // see only this test's notifications.
    QCoreApplication::processEvents();
    const qsizetype before = history.events.size();

    QSignalSpy wakes(intake, &CameraEventIntake::eventNotify);
    QSignalSpy counts(&window, &OnvifClient::eventNotifyEx);
    for (int entry = 0; entry < 4; entry++)
        enqueue(window, path.constData(), makeList(entry + 1, [](int) { return false; }));
    // The wake-up is emitted when an entry goes into an empty queue; the other three find it
    // already filled and add nothing. No event has been processed yet, so the drain cannot have
    // emptied it in between.
    EXPECT_EQ(wakes.size(), 1) << "one wake-up for four queued notifications";
    ASSERT_TRUE(processUntil([&] { return counts.size() == 4; }));
    for (int entry = 0; entry < 4; entry++)
        EXPECT_EQ(counts.at(entry).at(1).toInt(), entry + 1) << "in the order they came";
    // The four entries hold 1 + 2 + 3 + 4 = 10 messages.
    EXPECT_EQ(history.events.size(), before + 10);
    EXPECT_EQ(w.device->onvif_device.notifyCount, 10u);

    std::thread feeder([&] { enqueue(window, path.constData(), makeList(2, [](int) { return true; })); });
    // The spy is filled on the emitting thread, so the thread is joined before wakes is read. The
    // interface thread drains only afterwards, in processUntil.
    feeder.join();
    EXPECT_EQ(wakes.size(), 2) << "the emptied queue wakes again";
    ASSERT_TRUE(processUntil([&] { return counts.size() == 5; }));
    EXPECT_EQ(history.events.size(), before + 12);
    QCoreApplication::processEvents();
    EXPECT_EQ(counts.size(), 5) << "no drain without news";
}

// A closed connection on every request: the poll waits 1 s, doubling, between
// failed pulls; polling off ends the worker at once even inside a long wait.
TEST(OnvifClientEvents, FailingPullsBackOffAndPollOffEndsTheWait)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    // Throws away waits recorded by earlier polling, so the list below starts with this worker's
    // first one.
    takePollRetries();
    eventIntakeTiming().recordRetries = true;
    eventIntakeTiming().retryFirstMs = 20;
    eventIntakeTiming().retryMaxMs = 160;
    w.toggle("Event poll", true);
    ASSERT_EQ(w.device->onvif_device.pullPoint, 1);
    // The fault is switched on only after the pull point exists; with connections closed earlier,
    // polling could not have started at all.
    ASSERT_TRUE(w.sim.control(R"({"fault": "close"})"));
    QList<int> waits;
    ASSERT_TRUE(processUntil([&] {
        // Each call hands over the waits recorded since the last one, so they are collected across
        // the repeated checks.
        waits += takePollRetries();
        return waits.size() >= 6;
    }));
    // From 20 ms the wait doubles to 40, 80 and 160 and then stays at the 160 ms limit. Further
    // waits may have been recorded by now, so only the first six are compared.
    EXPECT_EQ(waits.mid(0, 6), (QList<int> {20, 40, 80, 160, 160, 160}));
    w.toggle("Event poll", false);
    EXPECT_EQ(w.device->event_poll_thread, pthread_t(0));

    // With the real first wait, a worker inside its wait still ends when polling goes off.
    ASSERT_TRUE(w.sim.control(R"({"fault": null})"));
    // Restores the default waits and then turns recording on again, because the assignment clears
    // it as well. It happens before polling starts, so the new worker works with the default
    // times.
    eventIntakeTiming() = EventIntakeTiming();
    eventIntakeTiming().recordRetries = true;
    w.toggle("Event poll", true);
    ASSERT_EQ(w.device->onvif_device.pullPoint, 1);
    ASSERT_TRUE(w.sim.control(R"({"fault": "close"})"));
    QList<int> first;
    ASSERT_TRUE(processUntil([&] {
        first += takePollRetries();
        return !first.isEmpty();
    }));
    EXPECT_EQ(first.first(), 1000) << "the first wait after a failed pull is one second";
    w.toggle("Event poll", false); // joins the worker: returns only once the wait ended
    EXPECT_EQ(w.device->event_poll_thread, pthread_t(0));
}

// A full rule table is tested at both ends: the dialog must not offer an eleventh row, and a row
// that gets in past the button must not be written beyond the device's slots.
TEST(OnvifClientEvents, EleventhRuleIsRefused)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    EventAction rule {};
    rule.used = 1;
    rule.eventType = 1;
    rule.actionType = 1;
    for (int i = 0; i < DEVICE_EVENT_ACTION_MAX; i++) {
        snprintf(rule.name, sizeof(rule.name), "/bin/true-%d", i);
        w.device->event_actions[i] = rule;
    }
    EventActionSetting dialog(w.env.store.deviceModel, w.device, nullptr, Qt::Dialog);
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("btnAdd"));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableActions"));
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), QStringLiteral("A device holds at most 10 event actions."));
    // click() does nothing on a disabled button, so an empty dialog list confirms that the
    // disabled state really blocks the Add dialog.
    add->click();
    EXPECT_TRUE(w.env.dialogs.isEmpty()) << "no Add dialog at 10 rows";
    snprintf(rule.name, sizeof(rule.name), "/bin/eleventh");
    // Goes round the button to get an eleventh row into the dialog. After confirming, the last
    // slot must still hold "/bin/true-9".
    dialog.addEventAction(rule); // a row beyond the slots is never written
    dialog.slotConfirm();
    EXPECT_STREQ(w.device->event_actions[9].name, "/bin/true-9");
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("btnRemove"));
    table->setCurrentCell(0, 0);
    remove->click();
    // The dialog had 11 rows, so removing one leaves 10 and Add stays off; only the second
    // removal, down to 9, frees a place. The current cell is set before each removal because the
    // button acts on the current row.
    EXPECT_FALSE(add->isEnabled()) << "10 rows left";
    table->setCurrentCell(0, 0);
    remove->click();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(add->toolTip().isEmpty());
}

// Rules over real peers: a program started with its whole path and no argument,
// a gap that ends the rule list, the goto hold and a rule naming another camera.
TEST(OnvifClientEvents, EventActionRules)
{
    EventsWindow w;
    ASSERT_TRUE(w.start());
    OnvifClient& window = *w.window;
    const QByteArray path = subscriptionPath(window, w.env.store, w.device).toUtf8();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/odd dir;x");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The path is chosen so that a shell would split it at the space and the semicolon and run the
    // part in $(...), leaving a file named "pwned". The program starts only if the path is passed
    // on whole.
    const QString program = folder + QStringLiteral("/run me;$(touch pwned)");
    const QString out = dir.path() + QStringLiteral("/argc.txt");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends its argument count, so a second run would add a second line. Exactly
        // "0\n" therefore means one start with no arguments.
        script.write(QStringLiteral("#!/bin/sh\necho $# >> '%1'\n").arg(out).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    {
        SCOPED_TRACE("slot 3 unused stops slot 5");
        EventAction rule {};
        rule.used = 1;
        rule.eventType = 0;
        rule.actionType = 1;
        copyTextField(rule.name, program);
        // Only index 4 is filled and the indices before it are unused. The rule list ends at the
        // first unused slot, so this rule is never reached even though a message arrives.
        w.device->event_actions[4] = rule;
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        ASSERT_TRUE(processUntil([&] { return window.cameraEventIntake()->liveCameraEventHistory().events.size() == 1; }));
        EXPECT_EQ(w.device->call_program_thread, pthread_t(0));
        EXPECT_FALSE(QFile::exists(out));
        w.device->event_actions[4] = EventAction {};
    }
    {
        SCOPED_TRACE("program path with a space, ';' and '$(...)'");
        EventAction rule {};
        rule.used = 1;
        rule.eventType = 1;
        rule.actionType = 1;
        copyTextField(rule.name, program);
        w.device->event_actions[0] = rule;
        enqueue(window, path.constData(), makeList(1, [](int) { return false; }));
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        ASSERT_TRUE(processUntil([&] { return QFile::exists(out) && !hasBusyMark(w.device->call_program_thread); }));
        // The shell creates the file before echo writes to it, so its existence is not enough; the
        // content is polled until it is complete.
        ASSERT_TRUE(processUntil([&] {
            QFile f(out);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "0\n";
        }));
        // Both places are checked where a command run from the file name could have left its file:
        // the working directory of the test and the program's own folder.
        EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
        w.device->event_actions[0] = EventAction {};
    }
    {
        SCOPED_TRACE("two motions move the camera once; after the hold it moves again");
        // One minute is far longer than the test takes, so the second motion is certain to fall
        // inside the hold.
        eventIntakeTiming().gotoHoldMs = 60000;
        EventAction rule {};
        rule.used = 1;
        rule.eventType = 1;
        rule.actionType = 0;
        copyTextField(rule.device, QStringLiteral("127.0.0.1"));
        rule.port = w.sim.port();
        copyTextField(rule.data, QStringLiteral("PresetToken_1"));
        w.device->event_actions[0] = rule;
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        ASSERT_TRUE(processUntil([&] { return w.requests("GotoPreset") == 1; }));
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        // The history has 1 event from the first block, 2 from the second and 2 from this one.
        // Reaching 5 means the second motion has been handled, so the GotoPreset count below is
        // not read too early.
        ASSERT_TRUE(processUntil([&] { return window.cameraEventIntake()->liveCameraEventHistory().events.size() >= 5; }));
        EXPECT_TRUE(hasBusyMark(w.device->goto_preset_thread)) << "held";
        EXPECT_EQ(w.requests("GotoPreset"), 1);
        // Removing the device ends the hold at once (its workers are joined).
        window.workers().stopDevice(w.device);
        EXPECT_EQ(w.device->goto_preset_thread, pthread_t(0));
        // With no hold the next move frees its mark by itself, which the last wait of this block
        // relies on.
        eventIntakeTiming().gotoHoldMs = 0;
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        ASSERT_TRUE(processUntil([&] { return w.requests("GotoPreset") == 2; }));
        ASSERT_TRUE(processUntil([&] { return !hasBusyMark(w.device->goto_preset_thread); }));
    }
    {
        SCOPED_TRACE("a rule naming a second camera moves that one");
        vxtest::CameraSim second;
        ASSERT_TRUE(second.start("wsse", "admin", "admin"));
        ONVIF_DEVICE_EX* other = w.addSim(second.port());
        ASSERT_TRUE(window.deviceList()->startDeviceRead(other));
        // The second camera must have been read and have a profile before the rule can move it,
        // just as start() demands of the first.
        ASSERT_TRUE(processUntil([&] { return other->info_thread == 0 && other->onvif_device.curProfile; }));
        w.device->event_actions[0].port = second.port();
        const int before = w.requests("GotoPreset");
        enqueue(window, path.constData(), makeList(1, [](int) { return true; }));
        ASSERT_TRUE(processUntil([&] {
            for (const vxtest::SimRequest& r : second.requests())
                if (r.op == "GotoPreset")
                    return true;
            return false;
        }));
        // The mark is on the device whose event fired the rule, not on the camera that is moved.
        ASSERT_TRUE(processUntil([&] { return !hasBusyMark(w.device->goto_preset_thread); }));
        EXPECT_EQ(w.requests("GotoPreset"), before);
        // Both devices' workers are stopped before the second simulator leaves scope, so none is
        // still talking to it then.
        window.workers().stopDevice(other);
        window.workers().stopDevice(w.device);
    }
}

// The pop-up grows 4 -> 9 tiles for a fifth camera, and stays hidden within 10 s
// of a close.
TEST(OnvifClientEvents, MotionPopupGrowsAndHoldsAfterClose)
{
    vxtest::WindowTestEnv env;
    // A hand-driven clock in milliseconds. The lambda reads it by reference, so raising now moves
    // the pop-up's time without waiting.
    uint32_t now = 100000;
    MDPopupWindow::setClock([&now] { return now; });
    MDPopupWindow popup(nullptr, Qt::Window);
    popup.wall()->setLayoutMode(4);
    std::vector<ONVIF_DEVICE_EX> devices(5);
    // Sized once and never grown, because each device keeps a pointer to its element.
    std::vector<ONVIF_PROFILE> profiles(5);
    for (int i = 0; i < 5; i++) {
        devices[size_t(i)] = vxtest::simRecord(10001 + i);
        ONVIF_PROFILE& p = profiles[size_t(i)];
        p = ONVIF_PROFILE {};
        snprintf(p.StreamUri, sizeof(p.StreamUri), "rtsp://127.0.0.1:9/%d", i);
        devices[size_t(i)].onvif_device.curProfile = &p;
    }
    for (int i = 0; i < 4; i++)
        popup.addMDDevice(&devices[size_t(i)]);
    EXPECT_EQ(popup.wall()->getWidgetNums(), 4);
    popup.addMDDevice(&devices[0]);
    EXPECT_EQ(popup.wall()->getWidgetNums(), 4) << "a camera already shown is not added twice";
    popup.addMDDevice(&devices[4]);
    EXPECT_EQ(popup.wall()->getWidgetNums(), 9);
    // The fifth camera has port 10001 + 4 = 10005; the address is the same for all five, so the
    // port decides.
    EXPECT_TRUE(popup.isVideoWindowExist(QStringLiteral("127.0.0.1"), 10005));

    popup.show();
    EXPECT_TRUE(popup.isVisible());
    popup.close();
    // 5 s after the close is inside the 10 s, so show() leaves the window hidden. The further 6 s
    // below make it 11 s, and it shows again.
    now += 5000;
    popup.show();
    EXPECT_FALSE(popup.isVisible());
    now += 6000;
    popup.show();
    EXPECT_TRUE(popup.isVisible());
    // The pop-up is declared before the devices and so outlives them. Its tiles are closed and the
    // profile pointers cleared while the records still exist.
    popup.wall()->closeAll();
    for (auto& d : devices)
        d.onvif_device.curProfile = nullptr;
    // The clock captures a local variable, so it must be taken out before the test returns.
    MDPopupWindow::setClock(nullptr);
}

// A remote device's messages: stored and announced with the "Event alarm" tray
// message (singular for one, plural for more), but kept out of the LAN history;
// a LAN device never gets that message.
TEST(OnvifClientEvents, RemoteDeviceEventAlarm)
{
    vxtest::WindowTestEnv env;
    QList<TrayMessageRequest> trays;
    // The handler refers to the local list and is removed at the end of the test for that reason.
    TrayMessage::setHandler([&trays](const TrayMessageRequest& r) { trays.append(r); });
    OnvifClient window;
    ONVIF_DEVICE_EX remote = vxtest::makeDevice("p2p://agent-1/cam", 0, "urn:uuid:remote");
    remote.is_p2p = 1;
    ONVIF_DEVICE_EX* device = env.store.addDevice(&remote);
    ASSERT_NE(device, nullptr);
    ONVIF_DEVICE_EX lan = vxtest::makeDevice("192.0.2.7", 80);
    ONVIF_DEVICE_EX* lanDevice = env.store.addDevice(&lan);
    ASSERT_NE(lanDevice, nullptr);
    const QByteArray remotePath = subscriptionPath(window, env.store, device).toUtf8();
    const QByteArray lanPath = subscriptionPath(window, env.store, lanDevice).toUtf8();

    struct Row {
        const QByteArray* path;
        int count;
        const char* text; // null: no tray message
    };
    // One row per case: singular, plural, a LAN device, and an empty notification from the remote
    // device. Messages add up across the rows, which the totals after the loop depend on.
    const Row rows[] = {
        {&remotePath, 1, "Device p2p://agent-1/cam received 1 event alarm"},
        {&remotePath, 3, "Device p2p://agent-1/cam received 3 event alarms"},
        {&lanPath, 2, nullptr},
        {&remotePath, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        trays.clear();
        QSignalSpy counts(&window, &OnvifClient::eventNotifyEx);
        enqueue(window, row.path->constData(), makeList(row.count, [](int) { return false; }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (row.text == nullptr) {
            EXPECT_TRUE(trays.isEmpty());
            continue;
        }
        ASSERT_EQ(trays.size(), 1);
        EXPECT_EQ(trays[0].title, QStringLiteral("Event alarm"));
        EXPECT_EQ(trays[0].text, QString::fromUtf8(row.text));
        EXPECT_EQ(trays[0].durationMs, 60000);
        EXPECT_EQ(trays[0].icon, QSystemTrayIcon::Information);
        EXPECT_EQ(counts.size(), 1);
    }
    // The remote device's rows bring 1 + 3 + 0 = 4 messages, so its own list is filled although
    // the history leaves them out.
    EXPECT_EQ(device->onvif_device.notifyCount, 4u);
    EXPECT_EQ(lanDevice->onvif_device.notifyCount, 2u);
    EXPECT_EQ(window.cameraEventIntake()->liveCameraEventHistory().events.size(), 2) << "only the LAN device's messages";
    TrayMessage::setHandler(nullptr);
}
