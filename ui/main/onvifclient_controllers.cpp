// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui/live/live_recording_controls.h"
#include "ui/live/onvifclient_live_state.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls). Motion arming keeps the
    // switches and the motion recording scope; the controls reach them here.
    {
        LiveRecordingControls::Peers peers;
        peers.playAllRunning = [this] { return playAllRunning(); };
        peers.switches = [this] {
            const RecordingSwitches s = recordingSwitches();
            return LiveRecordingControls::Switches {s.autoRec, s.recOnMotion};
        };
        peers.autoRecButton = [this]() -> QAbstractButton* { return live_ ? live_->autoRecButton.data() : nullptr; };
        peers.recOnMotionButton = [this]() -> QAbstractButton* {
            return live_ ? live_->recOnMotionButton.data() : nullptr;
        };
        peers.armStrip = [this](QAbstractButton* autoRec, QAbstractButton* recOnMotion) {
            setRecordingStrip(autoRec, recOnMotion);
        };
        peers.motionScopeArmed = [this] {
            return live_ && (!live_->motionScope.channels.isEmpty() || !live_->motionScope.bulk.isEmpty());
        };
        peers.clearMotionScope = [this] {
            if (!live_)
                return;
            live_->motionScope.channels.clear();
            live_->motionScope.clearBulk();
        };
        peers.endBulkMotionRecording = [this] {
            live_->motionScope.clearBulk();
            live_->subscribeFailed.clear();
            live_->motionRecordingStatus.clear();
        };
        peers.syncMotionRecordingTiles = [this] { syncMotionRecordingTiles(); };
        peers.motionRecordingStatus = [this] { return motionRecordingStatus(); };
        recordingControls_ = new LiveRecordingControls(this, ui->widgetManager, std::move(peers));
        connect(recordingControls_, &LiveRecordingControls::storageCheckFinished, this,
            &OnvifClient::storageCheckFinished);
        connect(recordingControls_, &LiveRecordingControls::localArchiveTimelineRequested, this,
            &OnvifClient::showLocalArchiveTimeline);
    }

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

}
