// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_reachability.h"

#include "ui/live/camera_event_intake.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_opener.h"
#include "ui/main/status_bar.h"
#include "ui/recordings/recording_replay_slot.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/live_workspace_panel.h"
#include "ui/live/layout_file_login.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui_OnvifClient.h"

#include <QTabBar>

#include <utility>

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).
    {
        CameraEventIntake::Hooks hooks;
        hooks.menuDeviceActions = [this] { return deviceActions(); };
        hooks.notificationTray = [this] { return trayIcon(); };
        hooks.showStatusNotice = [this](const QString& text, const char* state, int durationMs) {
            statusBar_->showStatusNotice(text, state, durationMs);
        };
        hooks.saveChangedDeviceList = [this] { deviceList_->saveChangedDeviceList(); };
        hooks.playAllRunning = [this] { return liveOpener_->playAllRunning(); };
        hooks.refreshRecordingControls = [this] { recordingControls_->refreshRecordingControls(); };
        hooks.autoRecordingToggled = [this](bool on) { recordingControls_->autoRecordingToggled(on); };
        hooks.recordingOnMotionToggled = [this](bool on) { recordingControls_->recordingOnMotionToggled(on); };
        hooks.popupVideoWindow = [this] { return m_sysConfig.popupVideoWindow; };
        hooks.diagnosticHistory = [this]() -> const LiveDiagnostics::History& { return liveOpener_->liveDiagnosticHistory(); };
        hooks.diagnosticNames = [this] { return liveOpener_->liveDiagnosticNames(); };
        cameraEventIntake_ = new CameraEventIntake(m_ppDeviceModel, ui->devTree, ui->widgetManager, *workers_, this,
            std::move(hooks), this);
        // The notification signal is relayed on the thread that queued it, so the
        // drain stays one queued hop away.
        connect(cameraEventIntake_, &CameraEventIntake::eventNotify, this, &OnvifClient::eventNotify,
            Qt::DirectConnection);
        connect(cameraEventIntake_, &CameraEventIntake::eventNotifyEx, this, &OnvifClient::eventNotifyEx);
        connect(cameraEventIntake_, &CameraEventIntake::liveCameraEventsChanged, this,
            &OnvifClient::liveCameraEventsChanged);
        connect(this, &OnvifClient::liveHistoryChanged, cameraEventIntake_, &CameraEventIntake::liveHistoryChanged);
        WidgetManager* wall = ui->widgetManager;
        connect(wall, &WidgetManager::motionAlertRequested, cameraEventIntake_, &CameraEventIntake::toggleMotionAlerts);
        connect(wall, &WidgetManager::motionRecordingRequested, cameraEventIntake_,
            &CameraEventIntake::toggleMotionRecording);
    }

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).
    {
        LiveOpener::Collaborators c;
        c.window = this;
        c.deviceModel = m_ppDeviceModel;
        c.wall = ui->widgetManager;
        c.tree = ui->devTree;
        c.playAllButton = ui->btnPlayAll;
        c.renderMode = [this] { return m_sysConfig.videoRenderMode; };
        c.stopVideoPoll = [this] { wallLayoutControls_->stopTour(); };
        c.syncLayoutButtonState = [this] { wallLayoutControls_->syncLayoutButtonState(); };
        c.stopStartupViewRetries = [this] { workspacePanel_->stopStartupViewRetries(); };
        c.invalidateViewRetries = [this] { workspacePanel_->invalidateViewRetries(); };
        c.workspaceJobsPending = [this] { return workspacePanel_->workspaceJobsPending(); };
        c.playNextWorkspaceChannel = [this] { workspacePanel_->playNextWorkspaceChannel(); };
        c.clearWorkspaceJobs = [this] { workspacePanel_->clearWorkspaceJobs(); };
        c.clearRecordingStartQueue = [this] { recordingControls_->clearRecordingStartQueue(); };
        c.refreshRecordingControls = [this] { recordingControls_->refreshRecordingControls(); };
        c.updateOperationalStatus = [this] { updateOperationalStatus(); };
        c.saveChangedDeviceList = [this] { deviceList_->saveChangedDeviceList(); };
        c.updateDevice = [this](ONVIF_DEVICE_EX* device) { deviceList_->updateDevice(device); };
        c.startDeviceRead = [this](ONVIF_DEVICE_EX* device) { return deviceList_->startDeviceRead(device); };
        liveOpener_ = new LiveOpener(std::move(c), this);
        connect(liveOpener_, &LiveOpener::liveHistoryChanged, this, &OnvifClient::liveHistoryChanged);
    }

    // Views, groups and the workspace panel (LiveWorkspacePanel).
    {
        LiveWorkspacePanel::Form form;
        form.window = this;
        form.mainWidget = ui->mainWidget;
        form.mainLayout = ui->mainLayout;
        form.leftWidget = ui->leftWidget;
        form.leftPanelLayout = ui->leftPanelLayout;
        form.deviceActionsLayout = ui->deviceActionsLayout;
        form.deviceFilter = ui->editDeviceFilter;
        form.devTree = ui->devTree;
        form.addDeviceButton = ui->btnAddDevice;
        form.refreshButton = ui->btnRefresh;
        form.deviceSummary = ui->labelDeviceSummary;
        form.devicesLabel = ui->labelDevices;
        form.deviceHint = ui->labelDeviceHint;
        LiveWorkspacePanel::Hooks hooks;
        hooks.deviceModel = [this] { return m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr; };
        hooks.renderMode = [this] { return m_sysConfig.videoRenderMode; };
        hooks.openerBusy = [this] { return liveOpener_->playAllRunning() || liveOpener_->queuedChannelCount() > 0; };
        hooks.cancelPlayAll = [this] { liveOpener_->cancelPlayAll(); };
        hooks.startPacing = [this](int ms) { liveOpener_->pacingTimer().start(ms); };
        hooks.pacing = [this]() -> const LiveOpenPacing& { return liveOpener_->pacing(); };
        hooks.noteStep = [this](LivePacingStep::Kind kind, int tile, const QString& address) {
            liveOpener_->noteStep(kind, tile, address);
        };
        hooks.ensureFreeTiles = [this](int count, bool ask) { return liveOpener_->ensureFreeLiveTiles(count, ask); };
        hooks.preferredKind = [this] { return liveOpener_->preferredLiveStreamKind(); };
        hooks.showPlaybackHelp = [this](VideoWidget* tile, const QPersistentModelIndex& index,
                                     LiveDiagnostics::PlaybackBlock block) { liveOpener_->showLanPlaybackHelp(tile, index, block); };
        hooks.tourRunning = [this] { return wallLayoutControls_->tourRunning(); };
        hooks.stopTour = [this] { wallLayoutControls_->stopTour(); };
        hooks.syncLayoutButtons = [this] { wallLayoutControls_->syncLayoutButtonState(); };
        hooks.filterDevices = [this](const QString& text) { slotDeviceFilterChanged(text); };
        hooks.updateFilterHint = [this](int count) { deviceList_->updateCameraFilterHint(count); };
        hooks.configureTreeColumns = [this] { deviceList_->configureDeviceTreeColumns(); };
        hooks.setFilterControls = [this](QCheckBox* maker, QCheckBox* ipv6, QTabBar* tabs) {
            setCameraFilterControls(maker, ipv6, tabs);
        };
        hooks.handedTabs = [this] { return workspaceTabs_.data(); };
        workspacePanel_ = new LiveWorkspacePanel(form, ui->widgetManager, std::move(hooks), this);
        // A new layout ends the startup view's wait and voids the view's retries.
        connect(ui->widgetManager, &WidgetManager::layoutChanged, workspacePanel_,
            &LiveWorkspacePanel::stopStartupViewRetries);
        connect(ui->widgetManager, &WidgetManager::layoutChanged, workspacePanel_,
            &LiveWorkspacePanel::invalidateViewRetries);
    }

    // Wall layouts, layout files and the tour (WallLayoutControls).
    {
        WallLayoutControls::Form form;
        form.window = this;
        form.wallContainer = ui->widget;
        form.mainWidget = ui->mainWidget;
        form.mainLayout = ui->mainLayout;
        form.layoutBar = ui->layoutLayout;
        form.wall = ui->widgetManager;
        form.presetButtons = {ui->btnLayoutOne, ui->btnLayoutFour, ui->btnLayoutSix, ui->btnLayoutNine,
            ui->btnLayoutSixteen, ui->btnLayout32};
        form.customButton = ui->btnLayoutCustom;
        WallLayoutControls::Hooks hooks;
        hooks.cancelPlayAll = [this] { liveOpener_->cancelPlayAll(); };
        hooks.renderMode = [this] { return m_sysConfig.videoRenderMode; };
        hooks.tourAction = [this] { return videoPollAction(); };
        hooks.completeLogins = [this](Layout& layout) { LayoutFileLogin(this, g_pDevData).complete(layout); };
        wallLayoutControls_ = new WallLayoutControls(form, std::move(hooks), this);
        connect(wallLayoutControls_, &WallLayoutControls::saveLayoutResult, this, &OnvifClient::saveLayoutResult);
        connect(wallLayoutControls_, &WallLayoutControls::loadLayoutResult, this, &OnvifClient::loadLayoutResult);
        connect(wallLayoutControls_, &WallLayoutControls::layout64Clicked, this, &OnvifClient::slotLayout64);
    }

    // Local recording controls (LiveRecordingControls). Motion arming keeps the
    // switches and the motion recording scope; the controls reach them here.
    {
        LiveRecordingControls::Peers peers;
        peers.playAllRunning = [this] { return liveOpener_->playAllRunning(); };
        peers.switches = [this] {
            const CameraEventIntake::RecordingSwitches s = cameraEventIntake_->recordingSwitches();
            return LiveRecordingControls::Switches {s.autoRec, s.recOnMotion};
        };
        peers.autoRecButton = [this] { return cameraEventIntake_->autoRecButton(); };
        peers.recOnMotionButton = [this] { return cameraEventIntake_->recOnMotionButton(); };
        peers.armStrip = [this](QAbstractButton* autoRec, QAbstractButton* recOnMotion) {
            cameraEventIntake_->setRecordingStrip(autoRec, recOnMotion);
        };
        peers.motionScopeArmed = [this] { return cameraEventIntake_->motionRecordingScopeInUse(); };
        peers.clearMotionScope = [this] { cameraEventIntake_->clearMotionScope(); };
        peers.endBulkMotionRecording = [this] { cameraEventIntake_->endBulkMotionRecording(); };
        peers.syncMotionRecordingTiles = [this] { cameraEventIntake_->syncMotionRecordingTiles(); };
        peers.motionRecordingStatus = [this] { return cameraEventIntake_->motionRecordingStatus(); };
        recordingControls_ = new LiveRecordingControls(this, ui->widgetManager, std::move(peers));
        connect(recordingControls_, &LiveRecordingControls::storageCheckFinished, this,
            &OnvifClient::storageCheckFinished);
        connect(recordingControls_, &LiveRecordingControls::localArchiveTimelineRequested, this,
            &OnvifClient::showLocalArchiveTimeline);
    }

    // Status bar, reachability and discovery (StatusBar).
    StatusBar::Hooks statusHooks;
    statusHooks.reapplyDeviceFilter = [this] {
        if (workspaceTabs_ == nullptr || workspaceTabs_->currentIndex() <= 0)
            slotDeviceFilterChanged(ui->editDeviceFilter->text());
    };
    statusHooks.recordingTick = [this] {
        const CameraEventIntake::RecordingSwitches switches = cameraEventIntake_->recordingSwitches();
        if (switches.autoRec)
            recordingControls_->enqueueLocalRecordings(true);
        else if (switches.recOnMotion)
            cameraEventIntake_->refreshBulkMotionRecording();
        ui->widgetManager->suspendHiddenLocalStreams();
        recordingControls_->refreshRecordingControls();
    };
    statusHooks.storageWarning = [this] { return recordingControls_->storageWarning(); };
    statusHooks.checkRecordingStorage = [this] { recordingControls_->checkRecordingStorage(false); };
    StatusBar::Labels statusLabels;
    statusLabels.deviceSummary = ui->labelDeviceSummary;
    statusLabels.operationalStatus = ui->labelOperationalStatus;
    statusLabels.connectionStatus = ui->labelConnectionStatus;
    statusLabels.secretStoreNotice = ui->labelSecretStoreNotice;
    statusLabels.row = ui->statusBarWidget;
    statusLabels.rowLayout = ui->statusBarLayout;
    statusBar_ = new StatusBar(m_ppDeviceModel, ui->widgetManager, statusLabels, std::move(statusHooks),
        {options().discoveryRoundMs, options().discoveryNoticeMs}, this);
    connect(statusBar_, &StatusBar::mediaUsageRequested, liveOpener_, &LiveOpener::showLiveMediaUsage);
    connect(this, &OnvifClient::probeMatched, statusBar_, &StatusBar::noteProbeMatched, Qt::QueuedConnection);
    DeviceReachability::Hooks reachabilityHooks;
    reachabilityHooks.startDeviceRead = [this](ONVIF_DEVICE_EX* device) { return deviceList_->startDeviceRead(device); };
    reachabilityHooks.updateDeviceState = [this](ONVIF_DEVICE_EX* device, int state) {
        deviceList_->updateDeviceState(device, state);
    };
    reachability_ = new DeviceReachability(
        m_ppDeviceModel, *workers_, options().reachabilityIntervalMs, std::move(reachabilityHooks), this);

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
        calls.beginDiscoveryRound = [this] { statusBar_->beginDiscoveryRound(); };
        calls.requestRemoteSync = [this](int reason) { requestP2PSync(reason); };
        calls.triggerRemoteReconnect = [this] { triggerP2PReconnect(); };
        calls.readRemoteWithNewLogin = [this](const QPersistentModelIndex& row) { readRemoteWithNewLogin(row); };
        calls.closeReplayWindowFor = [this](const ONVIF_DEVICE_EX* device) { replaySlot_->closeFor(device); };
        calls.refreshWorkspaceList = [this] { workspacePanel_->refreshWorkspaceList(QString()); };
        calls.finishManualCameraCheck = [this](ONVIF_DEVICE_EX* device, bool ok) { liveOpener_->finishManualCameraCheck(device, ok); };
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
