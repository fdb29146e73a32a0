// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/devices/device_list_controller.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).
    {
        DeviceListController::Form form;
        form.tree = ui->devTree;
        form.filterEdit = ui->editDeviceFilter;
        form.hintLabel = ui->labelDeviceHint;
        form.statusBar = ui->statusBarWidget;
        form.statusBarLayout = ui->statusBarLayout;
        form.connectionStatus = ui->labelConnectionStatus;
        form.wall = ui->widgetManager;
        auto settings = [this] {
            DeviceListController::Settings s;
            s.saveDiscoveryDevice = m_sysConfig.saveDiscoveryDevice;
            s.subscribeEvent = m_sysConfig.subscribeEvent;
            s.media2 = m_sysConfig.media2;
            s.rtpMulticast = m_sysConfig.rtpMulticast;
            s.rtpOverUdp = m_sysConfig.rtpOverUdp;
            s.rtspOverHttp = m_sysConfig.rtspOverHttp;
            s.probeInterval = m_sysConfig.probeInterval;
            s.renewInterval = m_sysConfig.renewInterval;
            return s;
        };
        // Tests set the options after the window is built too: read them each time.
        auto switches = [] {
            const Options& o = options();
            DeviceListController::Switches s;
            s.discovery = o.discovery;
            s.deviceReads = o.deviceReads;
            s.isLocalHost = o.isLocalHost;
            s.deviceReadStarter = o.deviceReadStarter;
            s.importReadHook = o.importReadHook;
            return s;
        };
        DeviceListController::Calls calls;
        calls.updateOperationalStatus = [this] { updateOperationalStatus(); };
        calls.beginDiscoveryRound = [this] { beginDiscoveryRound(); };
        calls.requestRemoteSync = [this](int reason) { requestP2PSync(reason); };
        calls.notAvailable = [](const char* name) { logNotAvailableOnce(name); };
        calls.closeReplayWindowFor = [this](const ONVIF_DEVICE_EX* device) { closeReplayWindowFor(device); };
        calls.refreshWorkspaceList = [this] { refreshWorkspaceList(QString()); };
        calls.finishManualCameraCheck = [this](ONVIF_DEVICE_EX* device, bool ok) { finishManualCameraCheck(device, ok); };
        deviceList_ = new DeviceListController(this, this, m_ppDeviceModel, *workers_, form, settings, switches, calls);
        // The discovery thread emits these: passed on in its thread, as before.
        connect(deviceList_, &DeviceListController::deviceProbed, this, &OnvifClient::deviceProbed,
            Qt::DirectConnection);
        connect(deviceList_, &DeviceListController::deviceBye, this, &OnvifClient::deviceBye, Qt::DirectConnection);
        connect(deviceList_, &DeviceListController::probeMatched, this, &OnvifClient::probeMatched,
            Qt::DirectConnection);
        connect(deviceList_, &DeviceListController::deviceListImportFinished, this,
            &OnvifClient::deviceListImportFinished);
    }

}
