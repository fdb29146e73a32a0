// The main window: the top bar, the device panel with its tree, the video wall with
// the stream and layout bar, and the status bar. It starts discovery, the
// reachability thread and the event receiver, keeps the device list, and shuts all
// of it down in order.
//
// One header for the whole window, grouped by concern. Each concern keeps its state
// in a helper object defined in the concern's own file, so this header only names
// their types.
#pragma once

#include "app/live_camera_events.h"
#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "archive/local_recording_storage.h"
#include "onvif/events/onvif_event.h"
#include "ui/kit/dialog_title_bar.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DeviceModel;
class EventWorkerWait;
class MDPopupWindow;
enum class DeviceListRead;
struct DeviceListFileError;
struct DeviceReadJob;
struct LivePacingStep;
struct ReachabilityTarget;
class DeviceTree;
class LiveWorkspacePanel;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;
class QTranslator;
class RecordingReplay;
struct RecordingControlsTiming;
class SetLoginUser;
class Ui_OnvifClient;
class VideoWidget;
class WidgetManager;
class WindowDeviceMenuHost;
class WorkerRegistry;
namespace MacOnvifIo {
class Gate;
}

// The translator setLanguage installs; it lives as long as the process.
extern QTranslator g_translator;
// Qt's own texts in the same language (standard buttons, dialogs), installed beside it.
extern QTranslator g_qtTranslator;

// The window's snapshot of the application settings (loadSystemConfig).
struct SysConfig {
    QString snapshotPath;
    QString recordPath;
    QString audioDevice;
    bool saveDiscoveryDevice = true;
    bool enableLog = true;
    bool subscribeEvent = false;
    bool popupVideoWindow = false;
    bool media2 = true;
    bool rtpMulticast = false;
    bool rtpOverUdp = false;
    bool rtspOverHttp = false;
    bool metadataChannel = false;
    int probeInterval = 30;
    int renewInterval = 60;
    int videoRenderMode = 0;
    int logLevel = 2;
    int rtspOverHttpPort = 80;
    int sysLang = 0;
    int recordSize = 0;
    int recordTime = 0;
    int hwDecoding = 0;
};

// Helper objects of the concerns, each defined in its own file; a deleter per type
// lets the window own them without seeing their definitions.
#define VX_CONCERN_STATE(Type)                                                                     \
    struct Type;                                                                                   \
    struct Type##Deleter {                                                                         \
        void operator()(Type* state) const;                                                        \
    };                                                                                             \
    using Type##Ptr = std::unique_ptr<Type, Type##Deleter>;
VX_CONCERN_STATE(OnvifClientEvents)       // received notifications and their mutex
VX_CONCERN_STATE(OnvifClientMenus)        // actions, menus and the tray
VX_CONCERN_STATE(OnvifClientLive)         // queued opens, play all, views, tour, motion, diagnostics
VX_CONCERN_STATE(OnvifClientRecording)    // local recording controls and cancel flags
VX_CONCERN_STATE(OnvifClientReachability) // the reachability thread's flag, mutex and wake-up
VX_CONCERN_STATE(OnvifClientRemote)       // remote agents, synchronisation, the read pool
VX_CONCERN_STATE(OnvifClientStatus)       // the status bar's pending refresh, notice and Discover round
#undef VX_CONCERN_STATE

class OnvifClient : public DialogTitleBar {
    Q_OBJECT

public:
    // What tests (and the --event-address / --event-port options) set before the
    // window is built.
    struct Options {
        QString eventAddress;          // empty: the default interface
        int eventPort = 30100;
        bool discovery = true;
        int reachabilityIntervalMs = 30000;
        QString translationFolder;     // empty: the executable's folder
        QString qtTranslationFolder;   // empty: Qt's translations folder
        std::optional<QLocale> systemLocale; // empty: QLocale::system()
        // Whether a camera host lies in a local network (device reads); empty: the
        // computer's own networks.
        std::function<bool(const char* host)> isLocalHost;
        // false: no device information read starts (tests whose devices carry
        // example addresses that must not be contacted).
        bool deviceReads = true;
        // Starts a device's information read in place of startDeviceRead (tests
        // count the reads the window asks for); empty: startDeviceRead.
        std::function<bool(ONVIF_DEVICE_EX*)> deviceReadStarter;
        // How long a Discover click collects answers before the status pill says how
        // many cameras answered, and how long it says so.
        int discoveryRoundMs = 2500;
        int discoveryNoticeMs = 5000;
        // Called on the thread that reads an imported device list file (tests).
        std::function<void()> importReadHook;
    };
    static Options& options();

    OnvifClient(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OnvifClient() override;

    // ---- Concern controllers, made by makeControllers() ----
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

    // Views, groups and the workspace panel (LiveWorkspacePanel).
    LiveWorkspacePanel* workspacePanel() const { return workspacePanel_; }

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

    // Device list. The shutdown save writes the file
    // only; a change saves at once, its new passwords into the vault.
    void loadDeviceConfig();
    void saveDeviceConfig();
    void saveChangedDeviceList();

    // Device tree and camera filter.
    void configureDeviceTreeColumns();
    void updateCameraFilterHint(int count);
    bool ensureDeviceSelected(const QString& name);
    // The live workspace hands its filter boxes and tab bar in (any may be null).
    void setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs);
    DeviceTree* deviceTree() const;
    WidgetManager* widgetManager() const;

    // Whether the event notification receiver listens; subscriptions need it.
    bool eventReceiverRunning() const { return eventReceiverRunning_; }
    WorkerRegistry& workers() { return *workers_; }

    // The size initDialog fits a window of size to on a screen with the available
    // geometry available: it only shrinks, never below minimum.
    static QSize fitToScreen(QSize size, QSize minimum, QSize available);
    // Whether setLanguage(language) loads the Chinese translation on a system with
    // the given locale.
    static bool wantsChinese(int language, const QLocale& system);

    // The one place a LAN device's information read starts: on the UI thread, on a
    // worker of the window's registry, with the device marked as being read before
    // the thread starts. Returns false when no read started.
    bool startDeviceRead(ONVIF_DEVICE_EX* device);
    // Moves a LAN device to a new address as Modify device does, and reads it:
    // the network dialog follows a camera it moved.
    void moveDeviceAddress(ONVIF_DEVICE_EX* device, const QString& host, int port);

    // The network addresses dialog of the LAN device of index; nothing for a
    // remote device.
    void showLanAddresses(const QModelIndex& index);
    // Live streams on tiles.
    bool playDeviceOnWidget(VideoWidget* tile, ONVIF_DEVICE_EX* device, const QString& source);
    VideoWidget* findLiveChannelTile(const ONVIF_DEVICE_EX* device, const QString& source) const;
    StreamKind preferredLiveStreamKind() const;
    // Main or sub as the operator last chose it for the channel of device and source
    // on a tile that Play all or Stop all closed; none when no choice is kept.
    std::optional<StreamKind> chosenLiveStreamKind(const ONVIF_DEVICE_EX* device, const QString& source) const;
    // Keeps the operator's main or sub choice of every channel on the wall (visible
    // and parked tiles) before they close; a channel shown without one forgets its choice.
    void rememberLiveStreamChoices();
    void playDroppedChannel(VideoWidget* tile, const QPersistentModelIndex& index, const QPoint& globalPos);
    bool ensureFreeLiveTiles(int count, bool ask);
    void showAllDeviceChannels(const QPersistentModelIndex& deviceIndex);
    void startLivePlaybackQueue();
    void playNextQueuedChannel();
    void playAllNextBatch();
    void cancelPlayAll();
    bool playAllRunning() const;
    int queuedChannelCount() const;
    // The paced steps of the channel queue and Play all, kept when the pacing
    // asks for them (LiveOpenPacing::recordSteps).
    QList<LivePacingStep> livePacingSteps() const;

    // ---- Wall layouts, full screen and the video tour ----
    bool wallFullScreen() const;
    void resumeVideoWidget();
    void doVideoPoll();
    bool videoPollRunning() const;
    int videoPollIntervalMs() const;
    // The checkable tour entry of the System menu.
    QAction* videoPollAction() const;

    // ---- Interactive LAN open and camera login ----
    // The one pending interactive open of a LAN camera or channel.
    struct ManualLanOpen {
        QPersistentModelIndex index; // device row, column 0
        QString source;              // video source token; empty: the default source
        QPointer<VideoWidget> tile;  // the tile to open on, or none
        uint64_t tileGeneration = 0; // the tile's generation at request time; 0 without tile
        StreamKind kind = StreamKind::Main;
        bool tileRequired = false;   // void once its tile is gone, changed or recording
        bool loggedIn = false;       // the camera just accepted a login entered for this open
    };
    // Starts an interactive open of a device or channel row of the device model.
    void requestManualLanOpen(const QModelIndex& index, VideoWidget* tile, bool useTileStream, bool tileRequired);
    // Drops the pending open and rejects an open login dialog.
    void cancelManualLanOpen();
    // The help of a playback block on tile, or at the cursor over the tree without one.
    void showLanPlaybackHelp(VideoWidget* tile, const QPersistentModelIndex& index,
        LiveDiagnostics::PlaybackBlock block);
    bool hasPendingManualLanOpen() const { return m_manualLanOpen.has_value(); }
    SetLoginUser* manualLoginDialog() const;

    // Device list, discovery and reachability.
    // The discovery thread's intake of one answer (kind 0 ProbeMatch, 1 Hello, 2 Bye).
    void onProbeRes(DEVICE_BINFO* binfo, int kind);
    // The read-start rule of one device (UI thread).
    void updateDevice(ONVIF_DEVICE_EX* device);
    // Every top-level device through the read-start rule; refresh marks them due.
    void updateDevices(bool refresh);
    // Stores state and repaints the device's row; from another thread it is
    // re-posted to the UI thread for the same record only.
    void updateDeviceState(ONVIF_DEVICE_EX* device, int state);
    // After every device read: resumes or ends the pending interactive open.
    void finishManualCameraCheck(ONVIF_DEVICE_EX* device, bool ok);
    // After every device read: ends the check of a login entered in "Set login
    // user".
    void finishSetLoginCheck(ONVIF_DEVICE_EX* device);
    // The window's settings snapshot.
    const SysConfig& sysConfig() const { return m_sysConfig; }
    // Ends the round a Discover click started: the status pill tells how many
    // cameras answered it. The round's timer calls it; nothing without a round.
    void finishDiscoveryRound();
    // The device actions of the device context menu, in creation order.
    QList<QAction*> deviceActions() const;

    // ---- Camera events ----
    // The receiver's and the poll workers' intake: appends a copy of the entry
    // (which takes over its message list) and emits eventNotify.
    void onEventNotify(Notify_REQ* notify);
    // The check states and texts of the subscribe and poll actions for device
    // (the device menu calls it before showing).
    void syncEventActions(const ONVIF_DEVICE_EX* device);
    // The events received this session.
    const LiveCameraEvents::History& liveCameraEventHistory() const;
    static bool isMotionDetectEvent(const char* topic);
    // Whether motion changes of the camera key start or end recordings.
    bool motionRecordingArmed(const QString& key) const;
    // The motion pop-up, once motion raised it; null before.
    MDPopupWindow* motionPopup() const;
    // The tray icon of the window; null before the tray is set up.
    QSystemTrayIcon* trayIcon() const;

    // ---- Motion arming, the live event centre, stream usage and the source check ----
    // The recording strip's switches as the window reads them; present is false
    // until a strip hands its buttons in.
    struct RecordingSwitches {
        bool present = false;
        bool autoRec = false;
        bool recOnMotion = false;
    };
    RecordingSwitches recordingSwitches() const;
    // The strip's "Auto REC" and "REC on motion" toggles (null: no strip).
    void setRecordingStrip(QAbstractButton* autoRec, QAbstractButton* recOnMotion);
    ONVIF_DEVICE_EX* motionEventDevice(LiveWorkspace::Channel channel) const;
    bool ensureMotionEventReceiver(VideoWidget* tile, const QString& title, bool quiet);
    void toggleMotionAlerts(VideoWidget* tile);
    void toggleMotionRecording(VideoWidget* tile);
    void syncMotionRecordingTiles();
    void refreshBulkMotionRecording();
    bool motionAlertArmed(const QString& key) const;
    // Camera key -> status text of the last bulk motion recording refresh.
    const QHash<QString, QString>& motionRecordingStatus() const;

    // ---- Local recording controls ----
    // A tile waiting for its recording start; stale once the tile is gone, has
    // changed its stream (generation) or left the grid.
    struct RecordingJob {
        QPointer<VideoWidget> tile;
        qint64 generation = 0;
        bool automatic = false; // queued by Auto REC
    };
    void enqueueLocalRecordings(bool automatic);
    // Stops every recording (visible and parked tiles) and both session switches.
    void stopAllLocalRecordings();
    void startNextLocalRecording();
    void offerFirstRunFifo();
    void checkRecordingStorage(bool force);
    void autoRecordingToggled(bool on);
    void recordingOnMotionToggled(bool on);
    // Auto REC or REC on motion on, jobs queued, motion arming, or a tile recording.
    bool recordingActivity() const;
    const QList<RecordingJob>& recordingStartQueue() const;
    // The storage policy as last read; the dialog's Apply sets it.
    LocalRecordingStorage::Policy storagePolicy() const;
    void setStoragePolicy(const LocalRecordingStorage::Policy& policy);
    // The dialog's Apply: cancels a running reclaim, clears the warning, stores the
    // policy (cached and in the settings) and forces a storage check.
    void applyStoragePolicy(const LocalRecordingStorage::Policy& policy);
    // Left by the last reclaim outcome; empty when nothing is to be reported.
    QString storageWarning() const;
    void clearStorageWarning();
    QWidget* recordingStrip() const;
    // Enables Record all and Stop REC from the tiles and the recording activity.
    void refreshRecordingControls();
    // The strip's commands; all null before the strip exists.
    struct RecordingStripButtons {
        QPushButton* recordAll = nullptr;
        QPushButton* stopAll = nullptr;
        QCheckBox* autoRec = nullptr;
        QCheckBox* recOnMotion = nullptr;
    };
    RecordingStripButtons recordingStripButtons() const;
    // The intervals and the volume seam the window was built with.
    const RecordingControlsTiming& recordingTiming() const;
    // The Local recordings dialog: opens it,
    // or raises the open one; null while it is closed.
    void showLocalRecordings();
    QDialog* localRecordingsDialog() const;
    // The Local Playback window.
    void showLocalArchiveTimeline();
    // Deletion of finished local recordings:
    // plans on the pool, asks once in a box over dialog, removes on the pool and
    // reports. deleteButton is disabled while it runs, refreshButton clicked after
    // the removal; all three may disappear meanwhile. Returns at once.
    void deleteLocalRecordings(QDialog* dialog, QPushButton* deleteButton, QPushButton* refreshButton);
    // A deletion runs (from the click until it ends or reports).
    bool localCleanupRunning() const;
    void applyReclaimOutcome(const std::shared_ptr<std::atomic_bool>& cancel, int outcome);
    // Camera key -> the name the operator knows the channel by.
    QHash<QString, QString> liveDiagnosticNames() const;
    const LiveDiagnostics::History& liveDiagnosticHistory() const;
    void showLiveMediaUsage();
    void showLiveEventCenter();
    QDialog* liveEventCenterWindow() const;
    QDialog* liveMediaUsageWindow() const;
    // The modal source check of a device or channel row.
    void inspectVmsSource(const QPersistentModelIndex& index);

    // ---- Device tree context menu ----
    // The menu slotDevContextMenu runs for a click on clicked (a row of the tree's
    // model; invalid: empty space), built but not run; null without a device model.
    std::unique_ptr<QMenu> buildDeviceContextMenu(const QModelIndex& clicked);
    // The shared device actions as the window makes them, unconnected, owned by
    // parent (vx-devices lists the menu with them).
    static QList<QAction*> makeDeviceActions(QObject* parent);
    // Local Playback of the row's direct camera, and the imaging dialog of the
    // row's channel.
    void openCameraArchive(const QPersistentModelIndex& row);
    void openImageSettings(const QPersistentModelIndex& row);
    // "Play stream URL…" of a direct device row.
    void playStreamUrl(const QPersistentModelIndex& row);
    // Remote reads: none starts until remote access exists.
    void readRemoteOnvif(const QPersistentModelIndex& row, bool automatic);
    bool remoteReadInFlight(const QModelIndex& row) const;
    // Test hook: marks a device row's remote read as running, or not.
    void setRemoteReadInFlight(const QPersistentModelIndex& row, bool inFlight);

signals:
    void liveHistoryChanged();
    void liveCameraEventsChanged();
    void deviceProbed();
    void deviceBye(const QString& EndpointReference);
    // A camera answered a probe (ProbeMatch); its endpoint reference, else host:port.
    void probeMatched(const QString& endpoint);
    void updateCurrentProfile(void* device, void* profile);
    void getDevInfoFinished(void* device, bool ok);
    void eventNotify();
    void eventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums);
    void saveLayoutResult(int result, QString message);
    void loadLayoutResult(int result, QString message);
    // An import ended (added, refused or failed) and its message, if any, was shown.
    void deviceListImportFinished();
    // A reclaim outcome (LocalRecordingStorage::ReclaimStatus) was handled.
    void storageCheckFinished(int outcome);

public slots:
    void slotLayoutOne();
    void slotLayoutFour();
    void slotLayoutSix();
    void slotLayoutNine();
    void slotLayoutSixteen();
    void slotLayout32();
    void slotLayout64();
    void slotLayoutCustom();
    void slotFullScreen();
    void slotDeviceProbed();
    void slotDeviceBye(QString EndpointReference);
    void slotRefresh();
    void slotStopAll();
    void slotDevDoubleClicked(QModelIndex index);
    void slotDevContextMenu(QPoint pos);
    void slotChannelSelected(QAction* action);
    void slotTimeSetting();
    void slotNetworkSetting();
    void slotImageSetting();
    void slotGetSnapshot();
    void slotVideoEncodingSetting();
    void slotAudioEncodingSetting();
    void slotEventSubscribe();
    void slotEventPoll();
    void slotEventViewer();
    void slotReboot();
    void slotSoftReset();
    void slotHardReset();
    void slotDevInfo();
    void slotAbout();
    void slotOnlineHelp();
    void slotSystemSetting();
    void slotAddDevice();
    void slotDelDevice();
    void slotModDevice();
    void slotClearDevices();
    void slotExportDevList();
    void slotImportDevList();
    void slotSetLoginInfo();
    void slotUpdateCurrentProfile(void* device, void* profile);
    void slotGetDevInfoFinished(void* device, bool ok);
    void slotEventNotify();
    void slotRecordingReplay();
    void slotRecordingControl();
    void slotFirmwareUpgrade();
    void slotPresetManager();
    void slotUserManager();
    void slotShowWindow();
    void slotTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void slotTrayMessageClicked();
    void slotEventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums);
    void slotVideoPollSetting();
    void slotStartVideoPoll();
    void slotPollTimeout();
    void slotEventActionSetting();
    void slotOSDSetting();
    void slotSystemBackup();
    void slotSystemRestore();
    void slotAnalyticsSetting();
    void slotRelayOutputSetting();
    void slotChannelManager();
    void slotSystemLog();
    void slotReceiverManager();
    void slotSaveLayoutToFile(QString path);
    void slotLoadLayoutFromFile(QString path);
    void slotP2PConnect();
    void slotDeviceFilterChanged(QString filterText);
    void updateOperationalStatus();
    // Tells once in the status bar that passwords stay in the settings file
    // because no secret store answers.
    void showSecretStoreNotice();
    void slotPlayAll();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Escape puts a full-screen wall back.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Life cycle.
    // Makes the concern controllers and wires them to each other and to the window.
    void makeControllers();
    void loadSystemConfig();
    void setLanguage(int language);
    void initDialog();
    void connSignalSlot();
    void startEventReceiver();
    void stopEventReceiver();
    void startDiscovery();
    void stopDiscovery();

    // Features not built yet: one "Tips" box naming
    // the feature and one INFO line; a checked control is put back.
    void reportNotAvailable(const QString& feature, QAbstractButton* checked = nullptr);
    // Internal calls of concerns not built yet: one INFO line per name, once.
    static void logNotAvailableOnce(const char* name);

    // Encoder and OSD commands: whether the
    // Media2 dialog opens for device, and what follows an encoder dialog.
    bool profileDialogUsesMedia2(const ONVIF_DEVICE_EX* device) const;
    void refreshAppliedEncoder(int slot, uint64_t serial, const QString& encoderToken, bool media2);
    void rereadAfterEncoderDialog(int slot, uint64_t serial, bool changed);

    // The context menu's view of the window.
    friend class WindowDeviceMenuHost;

    // Device tree.
    void initDevTree();
    // The UI thread's side of an import.
    void finishDeviceListImport(const QString& path, DeviceListRead status, const QList<ONVIF_DEVICE_EX>& staged,
        const DeviceListFileError& error, int beyondCapacity);

    // Status bar. The store's model and the wall announce
    // their changes; the counters and the pill follow on the next event-loop turn.
    void connectStatusSources();
    void disconnectStatusSources();
    void scheduleStatusTexts();
    // The counters and the pill, without re-applying the device filter.
    void refreshStatusTexts();
    // Sets the pill's text and state; re-polishes only when the state changes.
    void setStatusPill(const QString& text, const char* state);
    // Shows text in the pill for durationMs (a running Discover round ends it sooner).
    void showStatusNotice(const QString& text, const char* state, int durationMs);
    // The Discover button's round: the pill says discovery runs, counts the cameras
    // that answer, then says how many did.
    void beginDiscoveryRound();
    void noteProbeMatched(const QString& endpoint);

    // Device list and reachability.
    void stateDetect(MacOnvifIo::Gate& gate);
    // The UI thread's side of a reachability cycle: the list it checks, and one result.
    std::vector<ReachabilityTarget> reachabilityTargets() const;
    void applyReachability(const ReachabilityTarget& checked);
    // Device information read.
    void finishDeviceRead(DeviceReadJob& job);
    void startReachability();
    // Stops the gate, clears the run flag under the mutex and wakes the thread;
    // join then stops and joins every worker of the window.
    void stopReachability(bool join);

    // Menus, actions and tray.
    void initMainMenu();
    void initActions();
    void initSystemTray();
    void hideTrayIcon();
    void connectMenuActions();
    // After a live transport change: every LAN device reads its information again.
    void rereadLanDevices();

    // Live workspace.
    void initVideoPoll();
    void initLiveWorkspace();
    void loadVideoWindowLayout();
    void saveVideoWindowLayout();
    void stopLiveTimers();
    void syncLayoutButtonState();
    void applyPresetLayout(int tiles);
    void startVideoPoll();
    DeviceModel* deviceModel() const;
    // The tour and the recording start queue, stopped by the commands that end or
    // replace them.
    void stopVideoPoll();
    void clearRecordingStartQueue();
    void openLocalArchiveTimeline(const QStringList& cameraKeys);
    // Drop handler of the wall: checks the tile again after the drop has returned.
    void slotLiveChannelDropped(VideoWidget* tile, const QPersistentModelIndex& index);
    void closeLiveWindows();
    void clearMotionRecordingScope();
    // The status bar's RX, FPS and REC figures.
    void updateMediaStats();
    // Every tile's diagnostic change: motion flags and the connection history.
    void slotLiveDiagnosticChanged(VideoWidget* tile, const QString& cameraKey, bool mainStream,
        LiveDiagnostics::State state, LiveDiagnostics::Issue issue);
    void initMotionArming();
    // Interactive LAN open and camera login.
    void initManualLanOpen();
    void advanceManualLanOpen();
    void showManualCameraLogin(bool streamRejected);
    void connectManualCameraLogin(SetLoginUser* dialog);
    ONVIF_DEVICE_EX* manualLanOpenDevice() const;
    void showDeviceTreeToolTip(const QString& text);
    void slotLanStreamReconnected(const LiveWorkspace::Channel& channel);
    void slotManualLoginOffer(VideoWidget* tile, const QString& cameraKey, bool mainStream,
        LiveDiagnostics::State state, LiveDiagnostics::Issue issue);
    // Event intake.
    void createEventIntake();
    void registerEventCallbacks();
    void unregisterEventCallbacks();
    void closeMotionPopup();
    void stopEventPollWorker(ONVIF_DEVICE_EX* device);
    void eventPoll(ONVIF_DEVICE_EX* device, int index, EventWorkerWait& wait);
    bool collectLiveCameraEvents(const ONVIF_DEVICE_EX* device, const _NotificationMessageList* list,
        QList<QString>& alertTexts, QList<std::pair<QString, bool>>& recordingChanges);
    void applyMotionRecordingChanges(const QList<std::pair<QString, bool>>& changes);
    // Adds the camera and channel of a motion message to the pop-up and shows it.
    void doMDPopupWindow(ONVIF_DEVICE_EX* device, const onvif_NotificationMessage& message);
    ONVIF_DEVICE_EX* selectedEventDevice() const;
    QAction* deviceAction(const char* name) const;
    void showTrayMessage(const QString& title, const QString& text, int durationMs);
    // Event actions.
    void doEventActions(ONVIF_DEVICE_EX* device, _NotificationMessageList* list);
    void doEventAction(ONVIF_DEVICE_EX* device, const onvif_NotificationMessage& message);
    void startGotoPresetAction(ONVIF_DEVICE_EX* device, const EventAction& rule);
    void startProgramAction(ONVIF_DEVICE_EX* device, const EventAction& rule);

    // Local recording.
    void initRecordingControls();
    void setRecordingCancelFlags();
    // The steps of a deletion after its plan and after its removal, and its end.
    struct LocalCleanupStep;
    void confirmLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step);
    void reportLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step);
    void endLocalCleanup(const LocalCleanupStep& step);

    // Remote access.
    void loadP2PClientsFromDisk();
    void requestP2PSync(int reason);
    void stopRemoteAccess();

    // The form.
    std::unique_ptr<Ui_OnvifClient> ui;
    // The concern controllers (children of the window).
    // events

    // opener

    // workspace
    LiveWorkspacePanel* workspacePanel_ = nullptr;

    // layouts

    // recording

    // status

    // devices

    // The store's device-model pointer.
    DeviceModel** m_ppDeviceModel = nullptr;
    // Event notification intake.
    OnvifClientEventsPtr events_;
    // Actions, menus, tray.
    OnvifClientMenusPtr menus_;
    // Live workspace: the channel queue, Play all and their pacing.
    OnvifClientLivePtr live_;
    // The camera filter row (maker and IPv6 boxes) and the workspace tabs, handed in
    // by setCameraFilterControls.
    QPointer<QCheckBox> makerFilterBox_;
    QPointer<QCheckBox> ipv6FilterBox_;
    QPointer<QTabBar> workspaceTabs_;
    // Layout buttons.
    QPushButton* m_btnLayout64 = nullptr;
    QButtonGroup* m_layoutGroup = nullptr;
    // Local recording.
    OnvifClientRecordingPtr recording_;
    // Status-bar media counters.
    QToolButton* m_btnMediaRx = nullptr;
    QLabel* m_labelMediaStats = nullptr;
    QElapsedTimer m_mediaStatsClock;
    uint64_t m_lastPayloadBytes = 0;
    uint64_t m_lastDecodedFrames = 0;
    // Reachability.
    OnvifClientReachabilityPtr reachability_;
    // Status bar: pending refresh, the notice shown in place of the pill's text and
    // the Discover round.
    OnvifClientStatusPtr status_;
    // Settings snapshot.
    SysConfig m_sysConfig;
    // Remote access.
    OnvifClientRemotePtr remote_;
    // The interactive LAN open: the pending open, its login dialog, and whether
    // a device check started from that dialog runs.
    std::optional<ManualLanOpen> m_manualLanOpen;
    QPointer<SetLoginUser> m_manualLoginDialog;
    bool m_manualLoginChecking = false;
    // "Set login user" on an online LAN camera: the open dialog, its device row, the
    // login it started with (restored when the dialog is left after a tried one)
    // and whether a check of an entered login runs.
    struct SetLoginCheck {
        QPointer<SetLoginUser> dialog;
        QPersistentModelIndex index;
        QByteArray user;
        QByteArray password;
        uint8_t method = 0;
        bool tried = false;
        bool checking = false;
    };
    std::optional<SetLoginCheck> m_setLoginCheck;
    void startSetLoginCheck();
    // Worker threads of the window; destroyed last.
    std::unique_ptr<WorkerRegistry> workers_;
    bool eventReceiverRunning_ = false;
    bool probeRegistered_ = false;
    // An imported file is being read on a worker.
    bool importRunning_ = false;
    // The one LAN recording replay window and the store serial of its device;
    // null device: close any.
    QPointer<RecordingReplay> m_replayWindow;
    uint64_t m_replaySerial = 0;
    void closeReplayWindowFor(const ONVIF_DEVICE_EX* device);
};
