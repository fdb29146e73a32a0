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
#include "onvif/events/onvif_event.h"
#include "ui/kit/dialog_title_bar.h"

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

class DeviceListController;
class RemoteAccessController;
class CameraEventIntake;
class DeviceModel;
class LiveOpener;
class DeviceReachability;
class DeviceTree;
class LiveRecordingControls;
class LiveWorkspacePanel;
class QAbstractButton;
class QAction;
class QCheckBox;
class QDialog;
class QMenu;
class QTabBar;
class QTimer;
class QTranslator;
class RecordingReplaySlot;
class SetLoginUser;
class StatusBar;
class Ui_OnvifClient;
class WallLayoutControls;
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
VX_CONCERN_STATE(OnvifClientMenus)        // actions, menus and the tray
VX_CONCERN_STATE(OnvifClientRemote)       // remote agents, synchronisation, the read pool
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
    CameraEventIntake* cameraEventIntake() const { return cameraEventIntake_; }

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).
    LiveOpener* liveOpener() const { return liveOpener_; }

    // Views, groups and the workspace panel (LiveWorkspacePanel).
    LiveWorkspacePanel* workspacePanel() const { return workspacePanel_; }

    // Wall layouts, layout files and the tour (WallLayoutControls).
    WallLayoutControls* wallLayoutControls() const { return wallLayoutControls_; }

    // Local recording controls (LiveRecordingControls).
    LiveRecordingControls* recordingControls() const { return recordingControls_; }

    // Status bar, reachability and discovery (StatusBar).
    StatusBar* statusBar() const { return statusBar_; }

    // Device list, tree, edit and read (DeviceListController).
    DeviceListController* deviceList() const { return deviceList_; }

    // The live workspace hands its filter boxes and tab bar in (any may be null);
    // the device list takes the boxes.
    void setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs);
    DeviceTree* deviceTree() const;
    WidgetManager* widgetManager() const;

    WorkerRegistry& workers() { return *workers_; }

    // The size initDialog fits a window of size to on a screen with the available
    // geometry available: it only shrinks, never below minimum.
    static QSize fitToScreen(QSize size, QSize minimum, QSize available);
    // Whether setLanguage(language) loads the Chinese translation on a system with
    // the given locale.
    static bool wantsChinese(int language, const QLocale& system);


    // The checkable tour entry of the System menu.
    QAction* videoPollAction() const;


    // Device list, discovery and reachability.
    // The window's settings snapshot.
    const SysConfig& sysConfig() const { return m_sysConfig; }
    // The device actions of the device context menu, in creation order.
    QList<QAction*> deviceActions() const;

    // The tray icon of the window; null before the tray is set up.
    QSystemTrayIcon* trayIcon() const;

    // ---- The live event centre's diagnostics, stream usage and the source check ----

    // The Local Playback window.
    void showLocalArchiveTimeline();

    // ---- Device tree context menu ----
    // The menu slotDevContextMenu runs for a click on clicked (a row of the tree's
    // model; invalid: empty space), built but not run; null without a device model.
    std::unique_ptr<QMenu> buildDeviceContextMenu(const QModelIndex& clicked);
    // Local Playback of the row's direct camera, and the imaging dialog of the
    // row's channel.
    void openCameraArchive(const QPersistentModelIndex& row);
    void openImageSettings(const QPersistentModelIndex& row);
    // Remote access: the agents, the remote device sync and the remote reads.
    RemoteAccessController* remoteAccess() const;
    void triggerP2PReconnect();
    void readRemoteOnvif(const QPersistentModelIndex& row, bool automatic);
    void readRemoteWithNewLogin(const QPersistentModelIndex& row);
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

    // Encoder and OSD commands: whether the
    // Media2 dialog opens for device, and what follows an encoder dialog.
    bool profileDialogUsesMedia2(const ONVIF_DEVICE_EX* device) const;
    void refreshAppliedEncoder(int slot, uint64_t serial, const QString& encoderToken, bool media2);
    void rereadAfterEncoderDialog(int slot, uint64_t serial, bool changed);

    // The context menu's view of the window.
    friend class WindowDeviceMenuHost;



    // Menus, actions and tray.
    void initMainMenu();
    void initActions();
    void initSystemTray();
    void hideTrayIcon();
    void connectMenuActions();
    // After a live transport change: every LAN device reads its information again.
    void rereadLanDevices();

    // Live workspace.
    void initLiveWorkspace();
    void stopLiveTimers();
    void openLocalArchiveTimeline(const QStringList& cameraKeys);
    void closeLiveWindows();

    // Remote access.
    void loadP2PClientsFromDisk();
    void requestP2PSync(int reason);
    void stopRemoteAccess();

    // The form.
    std::unique_ptr<Ui_OnvifClient> ui;
    // The concern controllers (children of the window).
    // events
    CameraEventIntake* cameraEventIntake_ = nullptr;

    // opener
    LiveOpener* liveOpener_ = nullptr;

    // workspace
    LiveWorkspacePanel* workspacePanel_ = nullptr;

    // layouts
    WallLayoutControls* wallLayoutControls_ = nullptr;

    // recording
    LiveRecordingControls* recordingControls_ = nullptr;

    // status
    StatusBar* statusBar_ = nullptr;
    DeviceReachability* reachability_ = nullptr;

    // devices
    DeviceListController* deviceList_ = nullptr;

    // The store's device-model pointer.
    DeviceModel** m_ppDeviceModel = nullptr;
    // Actions, menus, tray.
    OnvifClientMenusPtr menus_;
    // The workspace tabs, handed in by setCameraFilterControls.
    QPointer<QTabBar> workspaceTabs_;
    // Settings snapshot.
    SysConfig m_sysConfig;
    // Remote access.
    OnvifClientRemotePtr remote_;
    // Worker threads of the window; destroyed last.
    std::unique_ptr<WorkerRegistry> workers_;
    // The one LAN recording replay window.
    std::unique_ptr<RecordingReplaySlot> replaySlot_;
};
