// The live workspace of the main window: its state, its timers and the wiring of the
// wall's requests (Local Playback, layout changes), and the live-opening slots,
// which forward to the LiveOpener (ui/live/live_opener.h). Layouts and the tour:
// onvifclient_layouts.cpp and onvifclient_tour.cpp; recording controls:
// ui/live/live_recording_controls.cpp.
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient_live_state.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"
#include "ui/tile/video_widget.h"

#include "ui_OnvifClient.h"

#include <QButtonGroup>
#include <QSettings>

void OnvifClientLiveDeleter::operator()(OnvifClientLive* state) const
{
    delete state;
}

void OnvifClient::initLiveWorkspace()
{
    live_.reset(new OnvifClientLive);
    WidgetManager* wall = ui->widgetManager;
    connect(wall, &WidgetManager::layoutChanged, this, &OnvifClient::syncLayoutButtonState);
    connect(wall, &WidgetManager::localPlaybackRequested, this,
        [this](const QString& cameraKey) { openLocalArchiveTimeline(QStringList {cameraKey}); });
    workspacePanel_->init();
    connect(wall, &WidgetManager::liveDiagnosticChanged, this, &OnvifClient::slotLiveDiagnosticChanged);
}

void OnvifClient::stopLiveTimers()
{
    liveOpener_->stopTimers();
    if (!live_)
        return;
    live_->pollTimer.stop();
    workspacePanel_->stopTimers();
}

void OnvifClient::syncLayoutButtonState()
{
    if (m_layoutGroup == nullptr)
        return;
    if (QAbstractButton* button = m_layoutGroup->button(ui->widgetManager->currentPresetLayout()))
        button->setChecked(true);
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

// Every tile's diagnostic change: its motion flags from the intake, its history in the opener.
void OnvifClient::slotLiveDiagnosticChanged(VideoWidget* tile, const QString& cameraKey, bool mainStream,
    LiveDiagnostics::State state, LiveDiagnostics::Issue issue)
{
    if (tile != nullptr && tile->isDirectLive() && !tile->isInspectionPreview()) {
        tile->setMotionAlertEnabled(cameraEventIntake()->motionAlertArmed(cameraKey));
        tile->setMotionRecordingEnabled(cameraEventIntake()->motionRecordingArmed(LiveDiagnostics::cameraKey(tile->workspaceChannel().key())));
    }
    liveOpener_->noteLiveDiagnostic(tile, cameraKey, mainStream, state, issue);
}
