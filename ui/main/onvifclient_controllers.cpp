// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/devices/device_reachability.h"
#include "ui/main/status_bar.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QTabBar>

#include <utility>

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).
    StatusBar::Hooks statusHooks;
    statusHooks.reapplyDeviceFilter = [this] {
        if (workspaceTabs_ == nullptr || workspaceTabs_->currentIndex() <= 0)
            slotDeviceFilterChanged(ui->editDeviceFilter->text());
    };
    statusHooks.recordingTick = [this] {
        const RecordingSwitches switches = recordingSwitches();
        if (switches.autoRec)
            enqueueLocalRecordings(true);
        else if (switches.recOnMotion)
            refreshBulkMotionRecording();
        ui->widgetManager->suspendHiddenLocalStreams();
        refreshRecordingControls();
    };
    statusHooks.storageWarning = [this] { return storageWarning(); };
    statusHooks.checkRecordingStorage = [this] { checkRecordingStorage(false); };
    StatusBar::Labels statusLabels;
    statusLabels.deviceSummary = ui->labelDeviceSummary;
    statusLabels.operationalStatus = ui->labelOperationalStatus;
    statusLabels.connectionStatus = ui->labelConnectionStatus;
    statusLabels.secretStoreNotice = ui->labelSecretStoreNotice;
    statusLabels.row = ui->statusBarWidget;
    statusLabels.rowLayout = ui->statusBarLayout;
    statusBar_ = new StatusBar(m_ppDeviceModel, ui->widgetManager, statusLabels, std::move(statusHooks),
        {options().discoveryRoundMs, options().discoveryNoticeMs}, this);
    connect(statusBar_, &StatusBar::mediaUsageRequested, this, &OnvifClient::showLiveMediaUsage);
    connect(this, &OnvifClient::probeMatched, statusBar_, &StatusBar::noteProbeMatched, Qt::QueuedConnection);
    DeviceReachability::Hooks reachabilityHooks;
    reachabilityHooks.startDeviceRead = [this](ONVIF_DEVICE_EX* device) { return startDeviceRead(device); };
    reachabilityHooks.updateDeviceState = [this](ONVIF_DEVICE_EX* device, int state) {
        updateDeviceState(device, state);
    };
    reachability_ = new DeviceReachability(
        m_ppDeviceModel, *workers_, options().reachabilityIntervalMs, std::move(reachabilityHooks), this);

    // Device list, tree, edit and read (DeviceListController).

}
