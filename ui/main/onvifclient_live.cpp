// The live workspace of the main window: its timers and the wiring of the wall's
// requests (Local Playback, diagnostics), and the live-opening slots, which forward
// to the LiveOpener (ui/live/live_opener.h).
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"
#include "ui/tile/video_widget.h"

#include "ui_OnvifClient.h"

#include <QSettings>

void OnvifClient::initLiveWorkspace()
{
    WidgetManager* wall = ui->widgetManager;
    connect(wall, &WidgetManager::localPlaybackRequested, this,
        [this](const QString& cameraKey) { openLocalArchiveTimeline(QStringList {cameraKey}); });
    workspacePanel_->init();
    // Every tile's diagnostic change: its motion flags from the intake and the
    // recording controls, its history in the opener.
    connect(wall, &WidgetManager::liveDiagnosticChanged, this,
        [this](VideoWidget* tile, const QString& cameraKey, bool mainStream, LiveDiagnostics::State state,
            LiveDiagnostics::Issue issue) {
            if (tile != nullptr && tile->openState().liveOnWall()) {
                tile->setMotionAlertEnabled(cameraEventIntake_->motionAlertArmed(cameraKey));
                tile->recording().setMotionEnabled(recordingControls_->motionRecordingArmed(
                    LiveDiagnostics::cameraKey(tile->workspaceChannel().key())));
            }
            liveOpener_->noteLiveDiagnostic(tile, cameraKey, mainStream, state, issue);
        });
}

void OnvifClient::stopLiveTimers()
{
    liveOpener_->stopTimers();
    wallLayoutControls_->stopTimers();
    workspacePanel_->stopTimers();
}

void OnvifClient::closeLiveWindows()
{
    LocalArchiveWindow::close();
    liveOpener_->closeLiveMediaUsage();
    if (QDialog* centre = cameraEventIntake()->liveEventCenterWindow())
        centre->close();
}

void OnvifClient::slotDevDoubleClicked(QModelIndex index)
{
    liveOpener_->openTreeRow(index);
}

void OnvifClient::slotPlayAll()
{
    liveOpener_->playAll();
}

void OnvifClient::slotStopAll()
{
    liveOpener_->stopAll();
}
