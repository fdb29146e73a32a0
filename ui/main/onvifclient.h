// The main window: the top bar, the device panel with its tree, the video wall with
// the stream and layout bar, and the status bar. It starts discovery, the
// reachability thread and the event receiver, keeps the device list, and shuts all
// of it down in order.
//
// One header for the whole window, grouped by concern. Each concern keeps its state
// in a helper object defined in the concern's own file (onvifclient_<concern>.cpp,
// ui/live/onvifclient_live.cpp), so this header only names their types.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/main/dialog_title_bar.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QModelIndex>
#include <QPointer>
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DeviceModel;
class DeviceTree;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;
class QTranslator;
class Ui_OnvifClient;
class WidgetManager;
class WorkerRegistry;
namespace MacOnvifIo {
class Gate;
}

// The translator setLanguage installs; it lives as long as the process.
extern QTranslator g_translator;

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
        std::optional<QLocale> systemLocale; // empty: QLocale::system()
        // Starts a device's information read in place of startDeviceRead (tests
        // count the reads the window asks for); empty: startDeviceRead.
        std::function<bool(ONVIF_DEVICE_EX*)> deviceReadStarter;
    };
    static Options& options();

    OnvifClient(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OnvifClient() override;

    // Device list (onvifclient_devices.cpp).
    void loadDeviceConfig();
    void saveDeviceConfig();

    // Device tree and camera filter (onvifclient_devtree.cpp).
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

    // The window's settings snapshot.
    const SysConfig& sysConfig() const { return m_sysConfig; }
    // The device actions of the device context menu, in creation order
    // (onvifclient_menus.cpp).
    QList<QAction*> deviceActions() const;

signals:
    void liveHistoryChanged();
    void liveCameraEventsChanged();
    void deviceProbed();
    void deviceBye(const QString& EndpointReference);
    void updateCurrentProfile(void* device, void* profile);
    void getDevInfoFinished(void* device, bool ok);
    void eventNotify();
    void eventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums);
    void saveLayoutResult(int result, QString message);
    void loadLayoutResult(int result, QString message);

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
    void slotPlayAll();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Life cycle (onvifclient.cpp).
    void loadSystemConfig();
    void setLanguage(int language);
    void initDialog();
    void connSignalSlot();
    void startEventReceiver();
    void stopEventReceiver();
    void startDiscovery();
    void stopDiscovery();

    // Features not built yet (onvifclient_unavailable.cpp): one "Tips" box naming
    // the feature and one INFO line; a checked control is put back.
    void reportNotAvailable(const QString& feature, QAbstractButton* checked = nullptr);
    // Internal calls of concerns not built yet: one INFO line per name, once.
    static void logNotAvailableOnce(const char* name);

    // Device tree (onvifclient_devtree.cpp).
    void initDevTree();

    // Device list and reachability (onvifclient_devices.cpp).
    void updateDevices(bool refresh);
    void stateDetect(MacOnvifIo::Gate& gate);
    void startReachability();
    // Stops the gate, clears the run flag under the mutex and wakes the thread;
    // join then stops and joins every worker of the window.
    void stopReachability(bool join);

    // Menus, actions and tray (onvifclient_menus.cpp).
    void initMainMenu();
    void initActions();
    void initSystemTray();
    void hideTrayIcon();
    void connectMenuActions();
    // After a live transport change: every LAN device reads its information again.
    void rereadLanDevices();

    // Live workspace (ui/live/onvifclient_live.cpp).
    void initVideoPoll();
    void initLiveWorkspace();
    void loadVideoWindowLayout();
    void saveVideoWindowLayout();
    void cancelManualLanOpen();
    void cancelPlayAll();
    void stopLiveTimers();
    void closeLiveWindows();
    void clearMotionRecordingScope();
    void updateMediaStats();
    void showLiveMediaUsage();
    void showLiveEventCenter();
    void refreshWorkspaceList(const QString& filterText);
    // Event intake (ui/live/onvifclient_events.cpp).
    void createEventIntake();
    void registerEventCallbacks();
    void unregisterEventCallbacks();

    // Local recording (onvifclient_recording.cpp).
    void initRecordingControls();
    void stopAllLocalRecordings();
    void setRecordingCancelFlags();
    void showLocalRecordings();
    void showLocalArchiveTimeline();

    // Remote access (onvifclient_remote.cpp).
    void loadP2PClientsFromDisk();
    void requestP2PSync(int reason);
    void stopRemoteAccess();

    // 1. The form.
    std::unique_ptr<Ui_OnvifClient> ui;
    // 2. The store's device-model pointer.
    DeviceModel** m_ppDeviceModel = nullptr;
    // 3. Event notification intake.
    OnvifClientEventsPtr events_;
    // 4. Actions, menus, tray.
    OnvifClientMenusPtr menus_;
    // 5-7, 12, 13, 16, 18, 20. Live workspace.
    OnvifClientLivePtr live_;
    // 5.116 filter controls handed in by the live workspace.
    QPointer<QCheckBox> makerFilterBox_;
    QPointer<QCheckBox> ipv6FilterBox_;
    QPointer<QTabBar> workspaceTabs_;
    // 8. Layout buttons.
    QPushButton* m_btnLayout64 = nullptr;
    QButtonGroup* m_layoutGroup = nullptr;
    // 9-10. Local recording.
    OnvifClientRecordingPtr recording_;
    // 11. Status-bar media counters.
    QToolButton* m_btnMediaRx = nullptr;
    QLabel* m_labelMediaStats = nullptr;
    QElapsedTimer m_mediaStatsClock;
    uint64_t m_lastPayloadBytes = 0;
    uint64_t m_lastDecodedFrames = 0;
    // 14. Reachability.
    OnvifClientReachabilityPtr reachability_;
    // 15. Settings snapshot.
    SysConfig m_sysConfig;
    // 19. Remote access.
    OnvifClientRemotePtr remote_;
    // Worker threads of the window; destroyed last.
    std::unique_ptr<WorkerRegistry> workers_;
    bool eventReceiverRunning_ = false;
    bool probeRegistered_ = false;
};
