// Camera events of the console: the receiver's callbacks and the pull-point poll
// workers queue notifications; the user interface thread drains the queue into the
// session's event history and each device's stored messages, runs the event
// actions and raises the motion pop-up. Motion notifications are armed here one
// channel at a time; which channels record on motion the recording controls decide
// (RecordingSwitches, read here), and the motion changes of those channels are
// handed back to them (motionRecordingChanges). Made by the main window with its
// collaborators handed in; what belongs to other concerns is reached through the
// hooks.
#pragma once

#include "app/live_camera_events.h"
#include "app/live_diagnostics.h"
#include "app/live_motion_arming.h"
#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "onvif/events/onvif_event.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class DeviceModel;
class DeviceTree;
class EventWorkerWait;
class MDPopupWindow;
class RecordingSwitches;
class QAction;
class QDialog;
class QSystemTrayIcon;
class QWidget;
class VideoWidget;
class WidgetManager;
class WorkerRegistry;

class CameraEventIntake : public QObject {
    Q_OBJECT

public:
    // What the intake asks of the other concerns; each may be empty.
    struct Hooks {
        // The device context menu's actions (subscribe and poll are among them).
        std::function<QList<QAction*>()> menuDeviceActions;
        std::function<QSystemTrayIcon*()> notificationTray;
        // The status pill's notice: text, state, duration.
        std::function<void(const QString&, const char*, int)> showStatusNotice;
        std::function<void()> saveChangedDeviceList;
        // Whether a motion message raises the pop-up (the settings snapshot).
        std::function<bool()> popupVideoWindow;
        // The connection incidents the event centre shows beside the events.
        std::function<const LiveDiagnostics::History&()> diagnosticHistory;
        std::function<QHash<QString, QString>()> diagnosticNames;
    };

    // deviceModel: the store's model pointer (may hold null); host: the window the
    // dialogs and the event centre belong to; switches: the recording controls'; all
    // outlive the intake.
    CameraEventIntake(DeviceModel** deviceModel, DeviceTree* tree, WidgetManager* wall, WorkerRegistry& workers,
        QWidget* host, const RecordingSwitches& switches, Hooks hooks, QObject* parent = nullptr);
    ~CameraEventIntake() override;

    // ---- The receiver ----
    // Starts the notification receiver on address (empty: the default interface)
    // and port, and registers the callbacks whether it started or not.
    void startReceiver(const QString& address, int port);
    // Stops the receiver and drops the callbacks.
    void stopReceiver();
    // Whether the event notification receiver listens; subscriptions need it.
    bool eventReceiverRunning() const { return eventReceiverRunning_; }
    // Releases what is still queued and the pop-up (window shutdown); later
    // notifications are freed on arrival.
    void releaseIntake();

    // ---- Intake ----
    // The receiver's and the poll workers' intake: appends a copy of the entry
    // (which takes over its message list) and emits eventNotify when the queue
    // was empty (a drain is already due otherwise).
    void onEventNotify(Notify_REQ* notify);
    // Drains the whole queue.
    void slotEventNotify();
    // The tray balloon of notify_nums messages of device.
    void slotEventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums);
    // The check states and texts of the subscribe and poll actions for device
    // (the device menu calls it before showing).
    void syncEventActions(const ONVIF_DEVICE_EX* device);
    // The device menu's commands on the tree's current device.
    void slotEventSubscribe();
    void slotEventPoll();
    void slotEventViewer();
    void slotEventActionSetting();
    // The events received this session.
    const LiveCameraEvents::History& liveCameraEventHistory() const;
    static bool isMotionDetectEvent(const char* topic);
    // The motion pop-up, once motion raised it; null before.
    MDPopupWindow* motionPopup() const;
    void closeMotionPopup();

    // ---- Motion notifications ----
    void toggleMotionAlerts(VideoWidget* tile);
    bool motionAlertArmed(const QString& key) const;

    // ---- The live event centre ----
    // Opens it, or raises the open one.
    void showLiveEventCenter();
    QDialog* liveEventCenterWindow() const;
    const LiveDiagnostics::History& liveDiagnosticHistory() const;
    QHash<QString, QString> liveDiagnosticNames() const;

signals:
    // Emitted on the thread that queued a notification into an empty queue.
    void eventNotify();
    void eventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums);
    void liveCameraEventsChanged();
    // The connection history changed (the window relays it).
    void liveHistoryChanged();
    // Motion began (true) or ended of channels armed to record on motion, by
    // camera key, oldest first.
    void motionRecordingChanges(const QList<std::pair<QString, bool>>& changes);

private:
    struct State;

    void stopEventPollWorker(ONVIF_DEVICE_EX* device);
    void eventPoll(ONVIF_DEVICE_EX* device, int index, EventWorkerWait& wait);
    struct EventSource;
    // Appends the list's events (at most 500) to the history; false when the
    // device has no channel to name them by.
    bool collectLiveCameraEvents(EventSource& source, const _NotificationMessageList* list,
        QList<QString>& alertTexts, QList<std::pair<QString, bool>>& recordingChanges);
    // Adds the camera and channel of a motion message to the pop-up and shows it.
    void doMDPopupWindow(ONVIF_DEVICE_EX* device, const onvif_NotificationMessage& message);
    ONVIF_DEVICE_EX* selectedEventDevice() const;
    QAction* deviceAction(const char* name) const;
    void showTrayMessage(const QString& title, const QString& text, int durationMs);
    DeviceModel* deviceModel() const;
    // Event actions.
    void doEventActions(ONVIF_DEVICE_EX* device, _NotificationMessageList* list);
    // The device's rules for one message that does not report a motion's end.
    void doEventAction(ONVIF_DEVICE_EX* device, bool motion);
    void startGotoPresetAction(ONVIF_DEVICE_EX* device, const EventAction& rule);
    void startProgramAction(ONVIF_DEVICE_EX* device, const EventAction& rule);

    DeviceModel** deviceModel_;
    DeviceTree* tree_;
    WidgetManager* wall_;
    WorkerRegistry& workers_;
    QWidget* host_;
    const RecordingSwitches& switches_;
    Hooks hooks_;
    // Received notifications, their mutex, the history, the pop-up and the poll workers.
    std::unique_ptr<State> events_;
    bool eventReceiverRunning_ = false;

    // The channels whose motion raises a notification.
    LiveCameraEvents::MotionAlerts motionAlerts_;
    // The live event centre, at most one.
    QPointer<QDialog> eventCenter_;
};
