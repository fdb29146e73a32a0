// Camera event intake: the receiver's callbacks and the pull-point poll workers
// queue notifications; the user interface thread drains the queue into the
// session's event history and each device's stored messages, runs the event
// actions and raises the motion pop-up. The poll command of the device menu
// starts and stops the pull road here, the subscribe command in
// camera_event_commands.cpp.
#include "ui/live/camera_event_intake.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_motion_arming.h"
#include "app/live_stream_select.h"
#include "base/sys_log.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "ui/devices/device_tree.h"
#include "ui/live/device_busy_mark.h"
#include "ui/live/event_intake_timing.h"
#include "ui/live/event_worker_wait.h"
#include "ui/live/md_popup_window.h"
#include "ui/live/recording_switches.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/kit/prompt.h"
#include "ui/kit/tray_message.h"
#include "app/worker_registry.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kStoredMessagesMax = 100;
constexpr int kRecordingChangesMax = 500;
constexpr int kMessagesPerListMax = 500;

// The device index of a consumer path "/subscription<n>..."; -1 when the path
// does not begin so.
int subscriptionIndex(const char* path)
{
    static const char kPrefix[] = "/subscription";
    if (std::strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0)
        return -1;
    const char* digits = path + sizeof(kPrefix) - 1;
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    return n >= 0 && n < DeviceData::kCapacity ? int(n) : -1;
}

void eventNotifyCallback(Notify_REQ* notify, void* owner)
{
    if (notify == nullptr)
        return;
    if (owner == nullptr) {
        onvif_free_NotificationMessages(&notify->MessageList);
        return;
    }
    static_cast<CameraEventIntake*>(owner)->onEventNotify(notify);
}

void subscribeDisconnectCallback(ONVIF_DEVICE* device, void*)
{
    if (device == nullptr || g_pDevData == nullptr)
        return;
    const int index = g_pDevData->getDeviceIndex(device);
    if (index < 0)
        return;
    if (!Subscribe(device, index))
        log_ios_print(LL_WARN, "[EVENT] re-subscription of device %d after a failed renewal failed\n", index);
}

QMutex g_retryMutex;
QList<int> g_retries;

} // namespace

EventIntakeTiming& eventIntakeTiming()
{
    static EventIntakeTiming timing;
    return timing;
}

void recordPollRetry(int waitMs)
{
    QMutexLocker lock(&g_retryMutex);
    g_retries.append(waitMs);
}

QList<int> takePollRetries()
{
    QMutexLocker lock(&g_retryMutex);
    return std::exchange(g_retries, {});
}

int nextPollRetryMs(int previousMs, const EventIntakeTiming& timing)
{
    if (previousMs <= 0)
        return timing.retryFirstMs;
    return std::min(previousMs * 2, timing.retryMaxMs);
}

struct CameraEventIntake::State {
    QMutex mutex; // guards received
    QList<Notify_REQ> received;
    LiveCameraEvents::History history;
    QPointer<MDPopupWindow> popup;
    QHash<const ONVIF_DEVICE_EX*, int> pollWorkers; // UI thread: device -> worker id

    // Entries still queued at shutdown release their lists.
    ~State()
    {
        for (Notify_REQ& entry : received)
            onvif_free_NotificationMessages(&entry.MessageList);
        delete popup.data();
    }
};

// What the events of one device share: the camera's channel, name and key and its
// video sources, worked out once per device and drain (a busy camera's drain
// takes many notifications at once), and the confirmed channels met so far.
struct CameraEventIntake::EventSource {
    const ONVIF_DEVICE_EX* device = nullptr;
    uint64_t serial = 0;
    bool usable = false; // a LAN camera with a channel to name
    LiveWorkspace::Channel channel;
    DeviceModel* model = nullptr;
    QString cameraName;
    QString deviceKey;
    QStringList sourceTokens;
    QString singleKey; // the one source's key of a one-source camera
    // Source token -> the confirmed channel's key and name.
    QHash<QString, std::pair<QString, QString>> confirmed;

    explicit EventSource(const ONVIF_DEVICE_EX* d) : device(d), serial(d->store_serial)
    {
        using namespace LiveCameraEvents;
        if (device->is_p2p != 0)
            return;
        channel = LiveWorkspace::channelFor(device, QString());
        if (channel.id.isEmpty() && (channel.host.isEmpty() || channel.port < 1 || channel.port > 65535))
            return;
        usable = true;
        model = g_pDevData != nullptr ? g_pDevData->deviceModel : nullptr;
        if (model != nullptr)
            cameraName = model->deviceRowName(model->indexForChannel(channel, true));
        if (cameraName.isEmpty())
            cameraName = CameraEventIntake::tr("LAN camera");
        deviceKey = LiveDiagnostics::cameraKey(channel.key());
        sourceTokens = device->info_thread != 0 ? QStringList() : onvifVideoSourceTokens(device);
        if (sourceTokens.size() == 1)
            singleKey = LiveDiagnostics::cameraKey(channelWith(sourceTokens.first()).key());
    }

    LiveWorkspace::Channel channelWith(const QString& token) const
    {
        LiveWorkspace::Channel c = channel;
        c.source = token;
        return c;
    }

    const std::pair<QString, QString>& confirmedChannel(const QString& token)
    {
        auto it = confirmed.find(token);
        if (it == confirmed.end()) {
            const LiveWorkspace::Channel c = channelWith(token);
            it = confirmed.insert(token,
                {LiveDiagnostics::cameraKey(c.key()), model != nullptr ? model->channelName(c) : QString()});
        }
        return it.value();
    }
};

CameraEventIntake::CameraEventIntake(DeviceModel** deviceModel, DeviceTree* tree, WidgetManager* wall,
    WorkerRegistry& workers, QWidget* host, const RecordingSwitches& switches, Hooks hooks, QObject* parent)
    : QObject(parent), deviceModel_(deviceModel), tree_(tree), wall_(wall), workers_(workers), host_(host),
      switches_(switches), hooks_(std::move(hooks)), events_(std::make_unique<State>())
{
    connect(wall, &WidgetManager::motionAlertRequested, this, &CameraEventIntake::toggleMotionAlerts);
}

CameraEventIntake::~CameraEventIntake() = default;

void CameraEventIntake::startReceiver(const QString& eventAddress, int port)
{
    const QByteArray address = eventAddress.toLatin1();
    const int ok = onvif_event_init(1, address.isEmpty() ? nullptr : address.constData(), port, 0, nullptr,
        0, nullptr, nullptr, 1, 100);
    // Without it the window runs on (the kit logged why); cameras cannot push
    // events until the next start.
    eventReceiverRunning_ = ok != 0;
    onvif_set_event_notify_cb(eventNotifyCallback, this);
    onvif_set_subscribe_disconnect_cb(subscribeDisconnectCallback, nullptr);
}

void CameraEventIntake::stopReceiver()
{
    if (eventReceiverRunning_)
        onvif_event_deinit();
    eventReceiverRunning_ = false;
    // The receiver and the renew timer have stopped.
    onvif_set_event_notify_cb(nullptr, nullptr);
    onvif_set_subscribe_disconnect_cb(nullptr, nullptr);
}

void CameraEventIntake::releaseIntake()
{
    events_.reset();
}

DeviceModel* CameraEventIntake::deviceModel() const
{
    return deviceModel_ != nullptr ? *deviceModel_ : nullptr;
}

void CameraEventIntake::onEventNotify(Notify_REQ* notify)
{
    if (notify == nullptr)
        return;
    if (!events_) {
        onvif_free_NotificationMessages(&notify->MessageList);
        return;
    }
    bool wake = false;
    {
        QMutexLocker lock(&events_->mutex);
        wake = events_->received.isEmpty();
        events_->received.append(*notify);
    }
    notify->MessageList = nullptr;
    // A drain takes everything queued when it runs: only an entry that finds the
    // queue empty needs one; a busy camera then costs no wake-up per message.
    if (wake)
        emit eventNotify();
}

const LiveCameraEvents::History& CameraEventIntake::liveCameraEventHistory() const
{
    return events_->history;
}

MDPopupWindow* CameraEventIntake::motionPopup() const
{
    return events_ ? events_->popup.data() : nullptr;
}

bool CameraEventIntake::isMotionDetectEvent(const char* topic)
{
    if (topic == nullptr)
        return false;
    // ASCII letters fold as in the C locale; looked at in place, since every
    // received message asks.
    static constexpr char kWord[] = "motion";
    constexpr size_t kWordLength = sizeof(kWord) - 1;
    const size_t length = strnlen(topic, 255);
    for (size_t at = 0; at + kWordLength <= length; ++at) {
        size_t i = 0;
        while (i < kWordLength) {
            const char c = topic[at + i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kWord[i])
                break;
            ++i;
        }
        if (i == kWordLength)
            return true;
    }
    return false;
}

void CameraEventIntake::closeMotionPopup()
{
    if (events_ && events_->popup)
        delete events_->popup.data();
}

void CameraEventIntake::showTrayMessage(const QString& title, const QString& text, int durationMs)
{
    QSystemTrayIcon* tray = hooks_.notificationTray ? hooks_.notificationTray() : nullptr;
    TrayMessage::show(tray, TrayMessageRequest {title, text, QSystemTrayIcon::Information, durationMs});
}

// Stops the device's poll worker (its gate cuts a PullMessages in flight) and
// joins it.
void CameraEventIntake::stopEventPollWorker(ONVIF_DEVICE_EX* device)
{
    const int id = events_->pollWorkers.take(device);
    if (id > 0)
        workers_.stopAndJoin(id);
}

void CameraEventIntake::slotEventPoll()
{
    ONVIF_DEVICE_EX* device = selectedEventDevice();
    QAction* subscribe = deviceAction("Event subscribe");
    QAction* poll = deviceAction("Event poll");
    if (device == nullptr || subscribe == nullptr || poll == nullptr)
        return;
    const bool on = poll->isChecked();
    // An earlier poll worker ends here, whether polling goes off or starts again.
    stopEventPollWorker(device);
    if (!on || subscribe->isChecked())
        Unsubscribe(&device->onvif_device);
    if (subscribe->isChecked()) {
        subscribe->setChecked(false);
        subscribe->setText(tr("Event subscribe"));
    }
    if (!on) {
        poll->setText(tr("Event poll"));
        return;
    }
    if (!CreatePullPointSubscription(&device->onvif_device)) {
        poll->setChecked(false);
        poll->setText(tr("Event poll"));
        return;
    }
    poll->setText(tr("Stop event poll"));
    const int index = g_pDevData->getDeviceIndex(device);
    auto wait = std::make_shared<EventWorkerWait>();
    setBusyMark(device->event_poll_thread, pthread_t(1));
    const int id = workers_.start(
        "event-poll", device,
        [this, device, index, wait](MacOnvifIo::Gate&) {
            eventPoll(device, index, *wait);
            setBusyMark(device->event_poll_thread, 0);
        },
        [wait] { wait->stop(); });
    if (id == 0) {
        setBusyMark(device->event_poll_thread, 0);
        device->onvif_device.pullPoint = 0;
        poll->setChecked(false);
        poll->setText(tr("Event poll"));
        return;
    }
    events_->pollWorkers.insert(device, id);
}

// The poll worker: pulls while polling stays on. A failed pull waits 1 s, doubling
// up to 30 s while failures go on (one WARN per run of failures); stopping the
// worker ends a pull or a wait at once.
void CameraEventIntake::eventPoll(ONVIF_DEVICE_EX* device, int index, EventWorkerWait& wait)
{
    const EventIntakeTiming timing = eventIntakeTiming();
    int retryMs = 0;
    while (!wait.stopped() && std::atomic_ref<uint8_t>(device->onvif_device.pullPoint).load() != 0) {
        tev_PullMessages_RES res {};
        if (!PullMessages(&device->onvif_device, timing.pullTimeoutS, timing.pullLimit, &res)) {
            onvif_free_NotificationMessages(&res.NotifyMessages);
            if (wait.stopped())
                break;
            if (retryMs == 0)
                log_ios_print(LL_WARN, "[EVENT] PullMessages of device %d failed; retrying with back-off\n", index);
            retryMs = nextPollRetryMs(retryMs, timing);
            if (timing.recordRetries)
                recordPollRetry(retryMs);
            if (!wait.sleep(retryMs))
                break;
            continue;
        }
        retryMs = 0;
        Notify_REQ entry {};
        snprintf(entry.PostUri, sizeof(entry.PostUri), "/subscription%d", index);
        entry.MessageList = res.NotifyMessages;
        onEventNotify(&entry);
    }
}

// Drains the whole queue. Each entry's messages run the rules and the pop-up test
// first; only then is the list stored with the device and the store capped to the
// newest 100, so nothing walks a released message.
void CameraEventIntake::slotEventNotify()
{
    QList<Notify_REQ> entries;
    {
        QMutexLocker lock(&events_->mutex);
        entries.swap(events_->received);
    }
    QList<QString> alertTexts;
    QList<std::pair<QString, bool>> recordingChanges;
    std::vector<std::unique_ptr<EventSource>> sources;
    auto sourceOf = [&sources](const ONVIF_DEVICE_EX* device) -> EventSource& {
        for (const std::unique_ptr<EventSource>& known : sources) {
            if (known->device == device && known->serial == device->store_serial)
                return *known;
        }
        sources.push_back(std::make_unique<EventSource>(device));
        return *sources.back();
    };
    bool changed = false;
    for (Notify_REQ& entry : entries) {
        entry.PostUri[sizeof(entry.PostUri) - 1] = '\0';
        const int n = subscriptionIndex(entry.PostUri);
        ONVIF_DEVICE_EX* device = n >= 0 && g_pDevData != nullptr ? g_pDevData->getDeviceByIndex(n) : nullptr;
        // A free pool slot holds no device (its serial is 0).
        if (device == nullptr || device->store_serial == 0) {
            onvif_free_NotificationMessages(&entry.MessageList);
            continue;
        }
        changed |= collectLiveCameraEvents(sourceOf(device), entry.MessageList, alertTexts, recordingChanges);
        const int k = onvif_get_NotificationMessages_nums(entry.MessageList);
        if (k == 0) {
            onvif_free_NotificationMessages(&entry.MessageList);
            continue;
        }
        doEventActions(device, entry.MessageList);

        ONVIF_DEVICE& onvif = device->onvif_device;
        onvif_device_add_NotificationMessages(&onvif, entry.MessageList);
        entry.MessageList = nullptr;
        onvif.notifyCount += uint32_t(k);
        if (onvif.notifyCount > uint32_t(kStoredMessagesMax)) {
            const int released =
                onvif_device_free_NotificationMessages(&onvif, int(onvif.notifyCount) - kStoredMessagesMax);
            onvif.notifyCount -= uint32_t(released);
        }
        emit eventNotifyEx(device, k);
        if (device->is_p2p != 0)
            slotEventNotifyEx(device, k);
    }
    if (!alertTexts.isEmpty()) {
        showTrayMessage(tr("Motion detected"), alertTexts.join(QLatin1Char('\n')), 5000);
        // Without a tray host the balloon reaches nobody: the status bar says it.
        if (!TrayMessage::available() && hooks_.showStatusNotice)
            hooks_.showStatusNotice(tr("Motion detected: %1").arg(alertTexts.join(QStringLiteral("; "))), "warning", 15000);
    }
    if (!recordingChanges.isEmpty())
        emit motionRecordingChanges(recordingChanges);
    if (changed)
        emit liveCameraEventsChanged();
}

void CameraEventIntake::slotEventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums)
{
    if (device == nullptr)
        return;
    const QString host = textField(device->onvif_device.binfo.XAddr.host);
    const QString text = notify_nums < 2 ? tr("Device %1 received %2 event alarm").arg(host).arg(notify_nums)
                                         : tr("Device %1 received %2 event alarms").arg(host).arg(notify_nums);
    showTrayMessage(tr("Event alarm"), text, 60000);
}

bool CameraEventIntake::collectLiveCameraEvents(EventSource& source, const _NotificationMessageList* list,
    QList<QString>& alertTexts, QList<std::pair<QString, bool>>& recordingChanges)
{
    using namespace LiveCameraEvents;
    if (list == nullptr || !source.usable)
        return false;
    const ONVIF_DEVICE_EX* device = source.device;
    const QDateTime receivedUtc = QDateTime::currentDateTimeUtc();

    int taken = 0;
    for (const _NotificationMessageList* node = list; node != nullptr && taken < kMessagesPerListMax;
         node = node->next, taken++) {
        const onvif_NotificationMessage& message = node->NotificationMessage;
        Event event = decode(message, receivedUtc);
        event.cameraKey = source.deviceKey;
        event.cameraName = source.cameraName;
        if (!source.sourceTokens.isEmpty()) {
            const QString token = channelToken(device->onvif_device, message.Message, source.sourceTokens);
            if (!token.isEmpty()) {
                const std::pair<QString, QString>& confirmed = source.confirmedChannel(token);
                event.channelKey = confirmed.first;
                event.channelName = confirmed.second;
            }
        }
        if (event.kind == Motion) {
            const QString fallback = hasChannelHint(message.Message) ? QString() : source.singleKey;
            if (motionAlerts_.shouldNotify(event, fallback)) {
                const QString text = event.channelName.isEmpty() || event.channelName == source.cameraName
                    ? source.cameraName
                    : QStringLiteral("%1 \u00B7 %2").arg(source.cameraName, event.channelName);
                if (!alertTexts.contains(text))
                    alertTexts.append(text);
            }
            const QString key = event.channelKey.isEmpty() ? fallback : event.channelKey;
            if (!event.initial && (event.state == StateActive || event.state == StateInactive) &&
                switches_.motionRecordingArmed(key)) {
                if (recordingChanges.size() >= kRecordingChangesMax)
                    recordingChanges.removeFirst();
                recordingChanges.append({key, event.state == StateActive});
            }
        }
        events_->history.append(std::move(event));
    }
    return true;
}

// The pop-up shows the channel the message names (the only one of a one-channel
// camera), else the camera's current profile. It stays non-modal and inactive;
// while it is held closed nothing is added, so a hidden pop-up plays nothing.
void CameraEventIntake::doMDPopupWindow(ONVIF_DEVICE_EX* device, const onvif_NotificationMessage& message)
{
    using namespace LiveCameraEvents;
    if (device == nullptr)
        return;
    if (!events_->popup) {
        events_->popup = new MDPopupWindow(nullptr,
            Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    }
    MDPopupWindow* popup = events_->popup.data();
    if (popup->reopenHeld())
        return;
    MotionPopupSource motion;
    const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(device, QString());
    DeviceModel* model = g_pDevData != nullptr ? g_pDevData->deviceModel : nullptr;
    if (model != nullptr)
        motion.cameraName = model->deviceRowName(model->indexForChannel(channel, true));
    const QStringList sources = device->info_thread != 0 ? QStringList() : onvifVideoSourceTokens(device);
    QString token = sources.isEmpty() ? QString() : channelToken(device->onvif_device, message.Message, sources);
    if (token.isEmpty() && sources.size() == 1 && !hasChannelHint(message.Message))
        token = sources.first();
    if (!token.isEmpty()) {
        LiveWorkspace::Channel confirmed = channel;
        confirmed.source = token;
        motion.sourceToken = token;
        motion.channelName = model != nullptr ? model->channelName(confirmed) : QString();
    }
    popup->addMDDevice(device, motion);
    popup->show();
}

