// The motion pop-up and event actions as motion starts and ends, against the
// camera simulator and the RTSP test server: the pop-up leaves the keyboard and the
// active window where they were, names camera and channel, updates itself for a
// channel it shows, ends its streams when closed, and a motion's end fires nothing.
#include "ui/main/onvifclient.h"

#include "app/text_field.h"
#include "tests/ui/live/live_window_fixture.h"
#include "tests/ui/main/device_read_util.h"
#include "ui/devices/device_tree.h"
#include "ui/live/event_intake_timing.h"
#include "ui/live/md_popup_window.h"
#include "app/worker_registry.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace vxtest;

namespace {

using Items = std::vector<std::pair<const char*, const char*>>;

void fillItems(_SimpleItemList** head, const Items& items)
{
    for (const auto& [name, value] : items) {
        _SimpleItemList* node = onvif_add_SimpleItem(head);
        std::strncpy(node->SimpleItem.Name, name, sizeof(node->SimpleItem.Name) - 1);
        std::strncpy(node->SimpleItem.Value, value, sizeof(node->SimpleItem.Value) - 1);
    }
}

// One motion message: its data items, its channel hint (none when source is empty)
// and whether it reports the property deleted.
_NotificationMessageList* motionMessage(const Items& data, const QString& source, bool deleted = false)
{
    _NotificationMessageList* head = nullptr;
    _NotificationMessageList* node = onvif_add_NotificationMessage(&head);
    onvif_NotificationMessage& m = node->NotificationMessage;
    snprintf(m.Topic, sizeof(m.Topic), "%s", "tns1:RuleEngine/CellMotionDetector/Motion");
    m.Message.UtcTime = 1700000000;
    fillItems(&m.Message.Data.SimpleItem, data);
    const QByteArray token = source.toUtf8();
    if (!source.isEmpty())
        fillItems(&m.Message.Source.SimpleItem, {{"VideoSourceToken", token.constData()}});
    if (deleted) {
        m.Message.PropertyOperationFlag = 1;
        m.Message.PropertyOperation = PropertyOperation_Deleted;
    }
    return head;
}

// Queues a list for the camera as the receiver does and waits for the drain.
bool deliver(LiveWindowFixture& f, ONVIF_DEVICE_EX* device, _NotificationMessageList* list)
{
    const int before = int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size());
    Notify_REQ req {};
    snprintf(req.PostUri, sizeof(req.PostUri), "/subscription%d/1700000000", f.env.store.getDeviceIndex(device));
    req.MessageList = list;
    f.window->cameraEventIntake()->onEventNotify(&req);
    return processUntil([&] { return int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size()) > before; });
}

int motionPopupWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<MDPopupWindow*>(w) != nullptr;
    return n;
}

int tilesPlaying(const MDPopupWindow* popup)
{
    int n = 0;
    for (int i = 0; i < popup->wall()->getWidgetNums(); ++i)
        n += !popup->wall()->getWidget(i)->source().address.isEmpty();
    return n;
}

// Lets the window system deliver what a show and an activation posted.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The pop-up clock, moved by hand; restored when the test ends.
struct PopupClock {
    uint32_t now = 100000;
    PopupClock()
    {
        MDPopupWindow::setClock([this] { return now; });
    }
    ~PopupClock() { MDPopupWindow::setClock(nullptr); }
    // Past the reopen hold of a close.
    void passHold() { now += MDPopupWindow::kReopenHoldMs + 1000; }
};

void setPopupSetting(OnvifClient& window, bool on)
{
    const_cast<SysConfig&>(window.sysConfig()).popupVideoWindow = on;
}

QString channelTitle(LiveWindowFixture& f, ONVIF_DEVICE_EX* device, const QString& source)
{
    return QStringLiteral("%1 \u00B7 %2").arg(f.model()->deviceRowName(f.model()->index(0, 0)),
        f.model()->channelName(LiveWorkspace::channelFor(device, source)));
}

// connections opened and closed so far in the RTSP server's log
std::pair<int, int> rtspConnections(const QString& log)
{
    QFile file(log);
    std::pair<int, int> n {0, 0};
    if (!file.open(QIODevice::ReadOnly))
        return n;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString event = QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString();
        n.first += event == QLatin1String("connection");
        n.second += event == QLatin1String("close");
    }
    return n;
}

} // namespace

// Motion arrives while the operator types in a modal dialog, a window of its own or
// the main window: the pop-up comes up non-modal, the typing stays where it was,
// and the title names camera and channel. Motion on a channel it shows again
// updates the one pop-up; another channel joins it.
TEST(MotionPopup, KeepsTheKeyboardWhereItIsAndNamesTheChannel)
{
    LiveWindowFixture f;
    PopupClock clock;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera({"--channels", "2"});
    ASSERT_NE(device, nullptr);
    const QString first = f.token(device, 0);
    const QString second = f.token(device, 1);
    ASSERT_FALSE(second.isEmpty());
    setPopupSetting(*f.window, true);

    enum Holder { ModalDialog, OwnWindow, MainWindow };
    struct Row {
        const char* what;
        Holder holder;
    };
    const Row rows[] = {
        {"a modal dialog (the login)", ModalDialog},
        {"a window of its own (Local Playback)", OwnWindow},
        {"the main window", MainWindow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDialog dialog(row.holder == ModalDialog ? f.window.get() : nullptr);
        auto* field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        QWidget* focus = field;
        QWidget* active = &dialog;
        if (row.holder == ModalDialog)
            dialog.setWindowModality(Qt::ApplicationModal);
        if (row.holder == MainWindow) {
            focus = f.window->deviceTree();
            active = f.window.get();
        } else {
            dialog.show();
        }
        active->activateWindow();
        focus->setFocus();
        ASSERT_TRUE(processUntil([&] { return QApplication::activeWindow() == active; }));
        ASSERT_EQ(QApplication::focusWidget(), focus);

        ASSERT_TRUE(deliver(f, device, motionMessage({{"IsMotion", "true"}}, second)));
        MDPopupWindow* popup = f.window->cameraEventIntake()->motionPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        settle();
        EXPECT_EQ(QApplication::activeWindow(), active) << "the pop-up took the active window";
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the pop-up took the keyboard";
        EXPECT_EQ(popup->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), row.holder == ModalDialog ? &dialog : nullptr);
        EXPECT_EQ(popup->windowTitle(), QStringLiteral("Motion detected: %1").arg(channelTitle(f, device, second)));
        EXPECT_EQ(tilesPlaying(popup), 1);

        // The same channel again: the one pop-up, the one tile.
        ASSERT_TRUE(deliver(f, device, motionMessage({{"IsMotion", "true"}}, second)));
        settle();
        EXPECT_EQ(motionPopupWindows(), 1);
        EXPECT_EQ(f.window->cameraEventIntake()->motionPopup(), popup);
        EXPECT_EQ(tilesPlaying(popup), 1);
        EXPECT_EQ(QApplication::focusWidget(), focus);

        // The other channel joins; the title names the newest.
        ASSERT_TRUE(deliver(f, device, motionMessage({{"IsMotion", "true"}}, first)));
        settle();
        EXPECT_EQ(motionPopupWindows(), 1);
        EXPECT_EQ(tilesPlaying(popup), 2);
        EXPECT_EQ(popup->windowTitle(),
            QStringLiteral("Motion detected: %1 and 1 more").arg(channelTitle(f, device, first)));
        EXPECT_EQ(QApplication::activeWindow(), active);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        if (row.holder == ModalDialog)
            saveShot(popup, "motion-popup");

        popup->close();
        clock.passHold();
        dialog.hide();
        drainPlayers();
    }
}

// Closing the pop-up ends its camera session; motion within the hold plays nothing
// in the hidden window; the next motion after it opens the pop-up and the stream
// again.
TEST(MotionPopup, ClosingEndsItsStream)
{
    LiveWindowFixture f;
    PopupClock clock;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("rtsp.jsonl"));
    ASSERT_TRUE(f.startServer({"--log", log.toStdString()}));
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    setPopupSetting(*f.window, true);
    // Motion by the real road: the camera's own notification to the receiver.
    f.window->deviceTree()->setCurrentDeviceIndex(f.model()->index(0, 0));
    QAction* subscribe = nullptr;
    for (QAction* a : f.window->deviceActions())
        subscribe = a->objectName() == QLatin1String("Event subscribe") ? a : subscribe;
    ASSERT_NE(subscribe, nullptr);
    subscribe->setChecked(true);
    f.window->slotEventSubscribe();
    ASSERT_EQ(device->onvif_device.subscribed, 1);
    auto motion = [&](bool active) {
        const int before = int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size());
        return f.sims[0]->control(motionJson(f.token(device), active)) &&
            processUntil([&] { return int(f.window->cameraEventIntake()->liveCameraEventHistory().events.size()) > before; });
    };
    auto playing = [&] {
        MDPopupWindow* popup = f.window->cameraEventIntake()->motionPopup();
        VideoWidget* tile = popup != nullptr ? popup->wall()->getWidget(0) : nullptr;
        return tile != nullptr && popup->isVisible() && tile->diagnosis().streamUp;
    };

    ASSERT_TRUE(motion(true));
    ASSERT_TRUE(processUntil(playing, kLiveWaitMs));
    ASSERT_GE(rtspConnections(log).first, 1);
    MDPopupWindow* popup = f.window->cameraEventIntake()->motionPopup();

    popup->close();
    EXPECT_EQ(tilesPlaying(popup), 0) << "closing stops the player";
    EXPECT_TRUE(processUntil([&] {
        const auto [opened, closed] = rtspConnections(log);
        return opened == closed;
    })) << "no RTSP session is left once the pop-up is closed";

    ASSERT_TRUE(motion(false));
    ASSERT_TRUE(motion(true));
    EXPECT_FALSE(popup->isVisible()) << "held for 10 s after the close";
    EXPECT_EQ(tilesPlaying(popup), 0) << "a hidden pop-up plays nothing";

    clock.passHold();
    ASSERT_TRUE(motion(false));
    ASSERT_TRUE(motion(true));
    EXPECT_EQ(f.window->cameraEventIntake()->motionPopup(), popup);
    EXPECT_TRUE(processUntil(playing, kLiveWaitMs)) << "the next motion opens it again";
    popup->close();
}

// A motion's end, in each form cameras send it, starts no event action (motion
// rules and rules for all events) and raises no pop-up; its start does both.
TEST(MotionPopup, MotionEndFiresNothing)
{
    LiveWindowFixture f;
    PopupClock clock;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    const QString source = f.token(device);
    setPopupSetting(*f.window, true);
    // The goto preset runs on the camera's current profile, as a device read leaves it.
    if (device->onvif_device.curProfile == nullptr)
        device->onvif_device.curProfile = device->onvif_device.profiles;
    ASSERT_NE(device->onvif_device.curProfile, nullptr);
    eventIntakeTiming().gotoHoldMs = 60000; // a started action keeps its busy mark until stopped

    struct Row {
        const char* what;
        Items data;
        bool deleted;
        bool acts;
    };
    const Row rows[] = {
        {"IsMotion true", {{"IsMotion", "true"}}, false, true},
        {"IsMotion false", {{"IsMotion", "false"}}, false, false},
        {"State true", {{"State", "true"}}, false, true},
        {"State false", {{"State", "false"}}, false, false},
        {"State 0", {{"State", "0"}}, false, false},
        {"no state item", {}, false, true},
        {"property deleted", {{"IsMotion", "true"}}, true, false},
    };
    for (int eventType : {1, 0}) {
        EventAction rule {};
        rule.used = 1;
        rule.eventType = eventType;
        rule.actionType = 0;
        copyTextField(rule.device, textField(device->onvif_device.binfo.XAddr.host));
        rule.port = device->onvif_device.binfo.XAddr.port;
        copyTextField(rule.data, QStringLiteral("PresetToken_1"));
        device->event_actions[0] = rule;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << (eventType == 1 ? ", motion rule" : ", all-events rule"));
            const int gotos = f.requests(*f.sims[0], "GotoPreset");
            ASSERT_TRUE(deliver(f, device, motionMessage(row.data, source, row.deleted)));
            EXPECT_EQ(device->goto_preset_thread != 0, row.acts) << "the goto preset action started";
            MDPopupWindow* popup = f.window->cameraEventIntake()->motionPopup();
            EXPECT_EQ(popup != nullptr && popup->isVisible(), row.acts) << "the pop-up rose";
            if (row.acts) {
                EXPECT_TRUE(processUntil([&] { return f.requests(*f.sims[0], "GotoPreset") == gotos + 1; }));
            } else {
                EXPECT_EQ(f.requests(*f.sims[0], "GotoPreset"), gotos);
            }
            f.window->workers().stopDevice(device); // ends the hold
            if (popup != nullptr && popup->isVisible())
                popup->close();
            clock.passHold();
            drainPlayers();
        }
    }
    device->event_actions[0] = EventAction {};
    eventIntakeTiming() = EventIntakeTiming();
}
