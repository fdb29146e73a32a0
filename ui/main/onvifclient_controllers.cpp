// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/live/live_opener.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).
    {
        LiveOpener::Collaborators c;
        c.window = this;
        c.deviceModel = m_ppDeviceModel;
        c.wall = ui->widgetManager;
        c.tree = ui->devTree;
        c.playAllButton = ui->btnPlayAll;
        c.renderMode = [this] { return m_sysConfig.videoRenderMode; };
        c.stopVideoPoll = [this] { stopVideoPoll(); };
        c.syncLayoutButtonState = [this] { syncLayoutButtonState(); };
        c.stopStartupViewRetries = [this] { stopStartupViewRetries(); };
        c.invalidateViewRetries = [this] { invalidateViewRetries(); };
        c.workspaceJobsPending = [this] { return workspaceJobsPending(); };
        c.playNextWorkspaceChannel = [this] { playNextWorkspaceChannel(); };
        c.clearWorkspaceJobs = [this] { clearWorkspaceJobs(); };
        c.clearRecordingStartQueue = [this] { clearRecordingStartQueue(); };
        c.refreshRecordingControls = [this] { refreshRecordingControls(); };
        c.updateOperationalStatus = [this] { updateOperationalStatus(); };
        c.saveChangedDeviceList = [this] { saveChangedDeviceList(); };
        c.updateDevice = [this](ONVIF_DEVICE_EX* device) { updateDevice(device); };
        c.startDeviceRead = [this](ONVIF_DEVICE_EX* device) { return startDeviceRead(device); };
        liveOpener_ = new LiveOpener(std::move(c), this);
        connect(liveOpener_, &LiveOpener::liveHistoryChanged, this, &OnvifClient::liveHistoryChanged);
    }

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

}
