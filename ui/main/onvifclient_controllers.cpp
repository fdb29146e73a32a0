// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/live/camera_event_intake.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).
    {
        CameraEventIntake::Hooks hooks;
        hooks.deviceActions = [this] { return deviceActions(); };
        hooks.trayIcon = [this] { return trayIcon(); };
        hooks.showStatusNotice = [this](const QString& text, const char* state, int durationMs) {
            showStatusNotice(text, state, durationMs);
        };
        hooks.saveChangedDeviceList = [this] { saveChangedDeviceList(); };
        hooks.playAllRunning = [this] { return playAllRunning(); };
        hooks.refreshRecordingControls = [this] { refreshRecordingControls(); };
        hooks.autoRecordingToggled = [this](bool on) { autoRecordingToggled(on); };
        hooks.recordingOnMotionToggled = [this](bool on) { recordingOnMotionToggled(on); };
        hooks.popupVideoWindow = [this] { return m_sysConfig.popupVideoWindow; };
        hooks.diagnosticHistory = [this]() -> const LiveDiagnostics::History& { return liveDiagnosticHistory(); };
        hooks.diagnosticNames = [this] { return liveDiagnosticNames(); };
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

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

}
