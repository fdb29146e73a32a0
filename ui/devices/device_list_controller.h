// The device list: the listed cameras loaded at start-up and saved at shutdown,
// the read-start rule and the state of a row, the tree and its camera filter, the
// operator's edits (add, modify, remove, clear, export, import), the device
// information read, discovery intake and the "Set login user" check.
#pragma once

#include "app/onvif_device_ex.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <optional>

class DeviceModel;
class DeviceTree;
class OnvifClient;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabBar;
class QWidget;
class SetLoginUser;
class WidgetManager;
class WorkerRegistry;
enum class DeviceListRead;
struct DeviceListFileError;
struct DeviceReadJob;

// Owns no record: the store (g_pDevData) does. Lives on the UI thread as a child
// of the window, which makes it with everything it works on handed in.
class DeviceListController : public QObject {
    Q_OBJECT

public:
    // The settings the list works with, from the window's snapshot.
    struct Settings {
        bool saveDiscoveryDevice = true;
        bool subscribeEvent = false;
        bool media2 = true;
        bool rtpMulticast = false;
        bool rtpOverUdp = false;
        bool rtspOverHttp = false;
        int probeInterval = 30;
        int renewInterval = 60;
    };
    // The switches tests and tools set on the window, read each time they matter.
    struct Switches {
        bool discovery = true;
        bool deviceReads = true;
        std::function<bool(const char* host)> isLocalHost;
        std::function<bool(ONVIF_DEVICE_EX*)> deviceReadStarter;
        std::function<void()> importReadHook;
    };
    // The widgets of the window's form the list works on.
    struct Form {
        DeviceTree* tree = nullptr;
        QLineEdit* filterEdit = nullptr;
        QLabel* hintLabel = nullptr;
        QWidget* statusBar = nullptr;
        QHBoxLayout* statusBarLayout = nullptr;
        QLabel* connectionStatus = nullptr;
        WidgetManager* wall = nullptr;
    };
    // What the list asks of the other concerns.
    struct Calls {
        std::function<void()> updateOperationalStatus;
        std::function<void()> beginDiscoveryRound;
        std::function<void(int reason)> requestRemoteSync;
        // Every running agent session reconnects at once (throttled by remote access).
        std::function<void()> triggerRemoteReconnect;
        // Reads a remote camera through its agent at once with the login just set,
        // whatever its earlier automatic reads gave.
        std::function<void(const QPersistentModelIndex& deviceRow)> readRemoteWithNewLogin;
        std::function<void(const ONVIF_DEVICE_EX* device)> closeReplayWindowFor;
        // Rebuilds the views or groups list shown in place of the tree.
        std::function<void()> refreshWorkspaceList;
        // After every device read: resumes or ends the pending interactive open.
        std::function<void(ONVIF_DEVICE_EX* device, bool ok)> finishManualCameraCheck;
    };

    // window: parent of the dialogs and the controller; owner: the window the
    // records name as theirs; deviceModel: the store's model pointer.
    DeviceListController(QWidget* window, OnvifClient* owner, DeviceModel** deviceModel, WorkerRegistry& workers,
        const Form& form, std::function<Settings()> settings, std::function<Switches()> switches, Calls calls);
    ~DeviceListController() override;

    // Loading and saving. The shutdown save writes the file only; a change saves at
    // once, its new passwords into the vault.
    void loadDeviceConfig();
    void saveDeviceConfig();
    void saveChangedDeviceList();

    // Device tree and camera filter.
    void initDevTree();
    void configureDeviceTreeColumns();
    void updateCameraFilterHint(int count);
    bool ensureDeviceSelected(const QString& name);
    // The live workspace hands its filter boxes and tab bar in (any may be null).
    void setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs);
    void applyDeviceFilter(const QString& filterText);

    // The read-start rule of one device (UI thread).
    void updateDevice(ONVIF_DEVICE_EX* device);
    // Every top-level device through the read-start rule; refresh marks them due.
    void updateDevices(bool refresh);
    // Stores state and repaints the device's row; from another thread it is
    // re-posted to the UI thread for the same record only.
    void updateDeviceState(ONVIF_DEVICE_EX* device, int state);
    // Refresh: a probe, every device due for a read, a remote synchronisation.
    void refresh();

    // The one place a LAN device's information read starts: on the UI thread, on a
    // worker of the window's registry, with the device marked as being read before
    // the thread starts. Returns false when no read started.
    bool startDeviceRead(ONVIF_DEVICE_EX* device);
    // The UI thread's side of every device read.
    void getDevInfoFinished(void* device, bool ok);
    void updateCurrentProfile(void* device, void* profile);

    // The operator's edits.
    void addDevice();
    void modifyDevice();
    void removeDevice();
    void clearDevices();
    void exportDeviceList();
    void importDeviceList();
    // Moves a LAN device to a new address as Modify device does, and reads it:
    // the network dialog follows a camera it moved.
    void moveDeviceAddress(ONVIF_DEVICE_EX* device, const QString& host, int port);
    // The network addresses dialog of the LAN device of index; nothing for a
    // remote device.
    void showLanAddresses(const QModelIndex& index);

    // "Set login user" of the selected device.
    void setLoginInfo();
    // After every device read: ends the check of a login entered in "Set login
    // user".
    void finishSetLoginCheck(ONVIF_DEVICE_EX* device);

    // Discovery: the kit's probe thread and its answers.
    void startDiscovery();
    void stopDiscovery();
    // The discovery thread's intake of one answer (kind 0 ProbeMatch, 1 Hello, 2 Bye).
    void onProbeRes(DEVICE_BINFO* binfo, int kind);
    // The UI thread's merge of the queued answers, and a camera's Bye.
    void mergeProbedDevices();
    void markDeviceGone(const QString& endpointReference);

signals:
    // Emitted on the discovery thread; the controller takes the first two itself
    // (queued), and the window passes all three on as its signals of the same names.
    void deviceProbed();
    void deviceBye(const QString& endpointReference);
    void probeMatched(const QString& endpoint);
    // An import ended (added, refused or failed) and its message, if any, was shown.
    void deviceListImportFinished();

private:
    DeviceModel* model() const;
    void finishDeviceRead(DeviceReadJob& job);
    void finishDeviceListImport(const QString& path, DeviceListRead status, const QList<ONVIF_DEVICE_EX>& staged,
        const DeviceListFileError& error, int beyondCapacity);
    void startSetLoginCheck();

    QWidget* window_;
    OnvifClient* owner_;
    DeviceModel** ppDeviceModel_;
    WorkerRegistry& workers_;
    Form form_;
    std::function<Settings()> settings_;
    std::function<Switches()> switches_;
    Calls calls_;
    // The camera filter row (maker and IPv6 boxes) and the workspace tabs, handed in
    // by setCameraFilterControls.
    QPointer<QCheckBox> makerFilterBox_;
    QPointer<QCheckBox> ipv6FilterBox_;
    QPointer<QTabBar> workspaceTabs_;
    bool probeRegistered_ = false;
    // An imported file is being read on a worker.
    bool importRunning_ = false;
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
};
