// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/live/live_workspace_panel.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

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
        hooks.deviceModel = [this] { return deviceModel(); };
        hooks.renderMode = [this] { return m_sysConfig.videoRenderMode; };
        hooks.openerBusy = [this] { return playAllRunning() || queuedChannelCount() > 0; };
        hooks.cancelPlayAll = [this] { cancelPlayAll(); };
        hooks.startPacing = [this](int ms) { live_->pacingTimer.start(ms); };
        hooks.noteStep = [this](LivePacingStep::Kind kind, int tile, const QString& address) {
            live_->noteStep(kind, tile, address);
        };
        hooks.ensureFreeTiles = [this](int count, bool ask) { return ensureFreeLiveTiles(count, ask); };
        hooks.preferredKind = [this] { return preferredLiveStreamKind(); };
        hooks.showPlaybackHelp = [this](VideoWidget* tile, const QPersistentModelIndex& index,
                                     LiveDiagnostics::PlaybackBlock block) { showLanPlaybackHelp(tile, index, block); };
        hooks.tourRunning = [this] { return videoPollRunning(); };
        hooks.stopTour = [this] { stopVideoPoll(); };
        hooks.syncLayoutButtons = [this] { syncLayoutButtonState(); };
        hooks.filterDevices = [this](const QString& text) { slotDeviceFilterChanged(text); };
        hooks.updateFilterHint = [this](int count) { updateCameraFilterHint(count); };
        hooks.configureTreeColumns = [this] { configureDeviceTreeColumns(); };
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

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

}
