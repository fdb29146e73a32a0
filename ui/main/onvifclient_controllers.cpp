// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_reachability.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/layout_file_login.h"
#include "ui/live/live_open_queue.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/live_workspace_panel.h"
#include "ui/main/status_bar.h"
#include "ui/recordings/recording_replay_slot.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"
#include "ui_OnvifClient.h"

#include <QTabBar>

#include <functional>
#include <utility>

namespace {

// The widgets of the form each controller builds into or works on.
DeviceListController::Form deviceListForm(const Ui_OnvifClient& ui)
{
    // Filled by position, so the order must follow the fields of Form; two widgets of the same
    // type swapped here would still compile.
    return {ui.devTree, ui.editDeviceFilter, ui.labelDeviceHint, ui.statusBarWidget, ui.statusBarLayout,
        ui.labelConnectionStatus, ui.widgetManager};
}

WallLayoutControls::Form wallLayoutForm(const Ui_OnvifClient& ui, QWidget* window)
{
    // The generated form class is not a widget itself, so the window is passed beside it. The six
    // fixed layout buttons form a nested list of their own, and the custom button stays outside
    // it.
    return {window, ui.widget, ui.mainWidget, ui.mainLayout, ui.layoutLayout, ui.widgetManager,
        {ui.btnLayoutOne, ui.btnLayoutFour, ui.btnLayoutSix, ui.btnLayoutNine, ui.btnLayoutSixteen, ui.btnLayout32},
        ui.btnLayoutCustom};
}

LiveWorkspacePanel::Form workspaceForm(const Ui_OnvifClient& ui, QWidget* window)
{
    return {window, ui.mainWidget, ui.mainLayout, ui.leftWidget, ui.leftPanelLayout, ui.deviceActionsLayout,
        ui.editDeviceFilter, ui.devTree, ui.btnAddDevice, ui.btnRefresh, ui.labelDeviceSummary, ui.labelDevices,
        ui.labelDeviceHint};
}

StatusBar::Labels statusLabels(const Ui_OnvifClient& ui)
{
    // The connection label, the status bar widget and its layout also go to the device list, and
    // the summary label to the workspace panel, so these widgets have more than one user.
    return {ui.labelDeviceSummary, ui.labelOperationalStatus, ui.labelConnectionStatus, ui.labelSecretStoreNotice,
        ui.statusBarWidget, ui.statusBarLayout};
}

DeviceListController::Settings deviceListSettings(const SysConfig& config)
{
    // Runs again at each call of the lambda handed to the device list, so the values come from
    // m_sysConfig as it is at that moment.
    return {config.saveDiscoveryDevice, config.subscribeEvent, config.media2, config.rtpMulticast,
        config.rtpOverUdp, config.rtspOverHttp, config.probeInterval, config.renewInterval};
}

// Tests set the options after the window is built too: read them each time.
DeviceListController::Switches deviceListSwitches()
{
    const OnvifClient::Options& o = OnvifClient::options();
    return {o.discovery, o.deviceReads, o.isLocalHost, o.deviceReadStarter, o.importReadHook};
}

} // namespace

// The order of creation matters. Pointers passed to a constructor are read at once, so the device
// list, layout controls, open queue, recording controls and status bar must exist before the
// controllers that take them. Lambdas read the window's members only when they run, so they may
// name a controller made further down, as long as nobody calls them before that one exists.
void OnvifClient::makeControllers()
{
    WidgetManager* wall = ui->widgetManager;
    // Captures the window rather than the mode, so a changed setting is seen at the next call. The
    // layout controls, the opener and the workspace panel get copies of this same lambda.
    auto renderMode = [this] { return m_sysConfig.videoRenderMode; };

    // Device list, tree, edit, read and discovery (DeviceListController).
    DeviceListController::Calls calls;
    // The status bar, workspace panel and opener used by these callbacks are not made yet at this
    // point, so the device list must not call them from its constructor.
    calls.updateOperationalStatus = [this] { updateOperationalStatus(); };
    calls.beginDiscoveryRound = [this] { statusBar_->beginDiscoveryRound(); };
    calls.requestRemoteSync = [this](int reason) { requestP2PSync(reason); };
    calls.triggerRemoteReconnect = [this] { triggerP2PReconnect(); };
    calls.readRemoteWithNewLogin = [this](const QPersistentModelIndex& row) { readRemoteWithNewLogin(row); };
    calls.closeReplayWindowFor = [this](const ONVIF_DEVICE_EX* device) { replaySlot_->closeFor(device); };
    calls.refreshWorkspaceList = [this] { workspacePanel_->refreshWorkspaceList(QString()); };
    calls.finishManualCameraCheck = [this](ONVIF_DEVICE_EX* device, bool ok) {
        liveOpener_->finishManualCameraCheck(device, ok);
    };
    // Dereferences workers_, so the worker registry must be set before this method runs. The
    // moved-from calls must not be used afterwards.
    deviceList_ = new DeviceListController(this, this, m_ppDeviceModel, *workers_, deviceListForm(*ui),
        [this] { return deviceListSettings(m_sysConfig); }, deviceListSwitches, std::move(calls));
    // The window's signals of the same names pass them on, in the discovery thread.
    connect(deviceList_, &DeviceListController::deviceProbed, this, &OnvifClient::deviceProbed, Qt::DirectConnection);
    connect(deviceList_, &DeviceListController::deviceBye, this, &OnvifClient::deviceBye, Qt::DirectConnection);
    connect(deviceList_, &DeviceListController::probeMatched, this, &OnvifClient::probeMatched, Qt::DirectConnection);
    // Has no direct connection like the three above: the default type runs the relay in the
    // window's thread, queued if the signal comes from another one.
    connect(deviceList_, &DeviceListController::deviceListImportFinished, this, &OnvifClient::deviceListImportFinished);

    // Wall layouts, layout files and the tour (WallLayoutControls).
    WallLayoutControls::Hooks layoutHooks;
    layoutHooks.cancelPlayAll = [this] { liveOpener_->cancelPlayAll(); };
    layoutHooks.renderMode = renderMode;
    layoutHooks.tourAction = [this] { return videoPollAction(); };
    // The login helper is a temporary that lives for this one call, and g_pDevData is read when a
    // layout is completed, not when the hook is set.
    layoutHooks.completeLogins = [this](Layout& layout) { LayoutFileLogin(this, g_pDevData).complete(layout); };
    wallLayoutControls_ = new WallLayoutControls(wallLayoutForm(*ui, this), std::move(layoutHooks), this);
    connect(wallLayoutControls_, &WallLayoutControls::saveLayoutResult, this, &OnvifClient::saveLayoutResult);
    connect(wallLayoutControls_, &WallLayoutControls::loadLayoutResult, this, &OnvifClient::loadLayoutResult);
    connect(wallLayoutControls_, &WallLayoutControls::layout64Clicked, this, &OnvifClient::slotLayout64);

    // The paced opens the opener and the workspace panel share (LiveOpenQueue), and
    // local recording with recording on motion (LiveRecordingControls).
    auto* openQueue = new LiveOpenQueue(this, wall, wallLayoutControls_, this);
    // The queue is a local with the window as its parent, not a member. The recording controls,
    // the opener and the workspace panel must all be handed this one object, or their opens would
    // no longer be paced together.
    recordingControls_ = new LiveRecordingControls(this, wall, m_ppDeviceModel, openQueue);
    connect(recordingControls_, &LiveRecordingControls::storageCheckFinished, this, &OnvifClient::storageCheckFinished);
    connect(recordingControls_, &LiveRecordingControls::localArchiveTimelineRequested, this,
        &OnvifClient::showLocalArchiveTimeline);

    // Status bar and reachability (StatusBar, DeviceReachability).
    StatusBar::Hooks statusHooks;
    // Refilters only while the first workspace tab is shown or there are no tabs: index 0, or -1
    // for an empty tab bar, passes the test, while index 1 leaves the list alone.
    statusHooks.reapplyDeviceFilter = [this] {
        if (workspaceTabs_ == nullptr || workspaceTabs_->currentIndex() <= 0)
            slotDeviceFilterChanged(ui->editDeviceFilter->text());
    };
    statusHooks.recordingTick = [this] { recordingControls_->recordingTick(); };
    statusHooks.storageWarning = [this] { return recordingControls_->storageWarning(); };
    statusHooks.checkRecordingStorage = [this] { recordingControls_->checkRecordingStorage(false); };
    statusBar_ = new StatusBar(m_ppDeviceModel, wall, statusLabels(*ui), std::move(statusHooks),
        {options().discoveryRoundMs, options().discoveryNoticeMs}, this);
    // The window's signal is emitted in the discovery thread because of the direct relay above.
    // The queued connection brings the call over to the status bar's own thread, where its widgets
    // may be touched.
    connect(this, &OnvifClient::probeMatched, statusBar_, &StatusBar::noteProbeMatched, Qt::QueuedConnection);
    reachability_ =
        new DeviceReachability(m_ppDeviceModel, *workers_, options().reachabilityIntervalMs, deviceList_, this);

    // Camera events: intake, actions, motion notifications (CameraEventIntake).
    CameraEventIntake::Hooks eventHooks;
    eventHooks.menuDeviceActions = [this] { return deviceActions(); };
    eventHooks.notificationTray = [this] { return trayIcon(); };
    // bind_front stores the value of statusBar_ now, unlike the lambdas around it, so the status
    // bar must already have been made.
    eventHooks.showStatusNotice = std::bind_front(&StatusBar::showStatusNotice, statusBar_);
    eventHooks.saveChangedDeviceList = [this] { deviceList_->saveChangedDeviceList(); };
    eventHooks.popupVideoWindow = [this] { return m_sysConfig.popupVideoWindow; };
    // The written-out reference type is needed: a lambda without it would return a copy of the
    // history instead of the opener's own.
    eventHooks.diagnosticHistory = [this]() -> const LiveDiagnostics::History& {
        return liveOpener_->liveDiagnosticHistory();
    };
    eventHooks.diagnosticNames = [this] { return liveOpener_->liveDiagnosticNames(); };
    // switches() is called at once, which is why the recording controls are made before the
    // intake.
    cameraEventIntake_ = new CameraEventIntake(m_ppDeviceModel, ui->devTree, wall, *workers_, this,
        recordingControls_->switches(), std::move(eventHooks), this);
    // The notification signal is relayed on the thread that queued it, so the
    // drain stays one queued hop away.
    connect(cameraEventIntake_, &CameraEventIntake::eventNotify, this, &OnvifClient::eventNotify, Qt::DirectConnection);
    connect(cameraEventIntake_, &CameraEventIntake::eventNotifyEx, this, &OnvifClient::eventNotifyEx);
    connect(cameraEventIntake_, &CameraEventIntake::liveCameraEventsChanged, this,
        &OnvifClient::liveCameraEventsChanged);
    connect(cameraEventIntake_, &CameraEventIntake::motionRecordingChanges, recordingControls_,
        &LiveRecordingControls::applyMotionRecordingChanges);
    // Connected to the window's signal because the opener does not exist yet. The opener's own
    // signal is tied to the window's below, which completes the path from opener to window to
    // intake.
    connect(this, &OnvifClient::liveHistoryChanged, cameraEventIntake_, &CameraEventIntake::liveHistoryChanged);

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).
    liveOpener_ = new LiveOpener({this, m_ppDeviceModel, wall, ui->devTree, ui->btnPlayAll, openQueue,
        wallLayoutControls_, recordingControls_, deviceList_, renderMode, [this] { updateOperationalStatus(); }},
        this);
    connect(liveOpener_, &LiveOpener::liveHistoryChanged, this, &OnvifClient::liveHistoryChanged);
    // Made here and not beside the status bar, since both ends must exist to be connected.
    connect(statusBar_, &StatusBar::mediaUsageRequested, liveOpener_, &LiveOpener::showLiveMediaUsage);

    // Views, groups and the workspace panel (LiveWorkspacePanel).
    LiveWorkspacePanel::Hooks panelHooks;
    panelHooks.deviceModel = [this] { return m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr; };
    panelHooks.renderMode = renderMode;
    // The panel gives its filter boxes and tab bar to the window through this hook and can ask for
    // the tab bar again through the next one, which reads the window's member at each call.
    panelHooks.setFilterControls = std::bind_front(&OnvifClient::setCameraFilterControls, this);
    panelHooks.handedTabs = [this] { return workspaceTabs_.data(); };
    // Comes last because it takes the wall, queue, layout controls and device list as ready
    // pointers.
    workspacePanel_ = new LiveWorkspacePanel(workspaceForm(*ui, this), wall, openQueue, wallLayoutControls_,
        deviceList_, std::move(panelHooks), this);
}
