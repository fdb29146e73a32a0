// Recording on motion: channels armed one by one from a tile, or in bulk while the
// recording strip's "REC on motion" is on; a motion that begins on an armed channel
// starts its recording, its end lets the tile's tail run out. Arming makes sure the
// camera's events arrive. Also the strip's switches and the one-second tick.
#include "ui/live/live_recording_controls.h"

#include "app/device_model.h"
#include "app/live_diagnostics.h"
#include "ui/kit/prompt.h"
#include "ui/live/live_open_queue.h"
#include "ui/live/motion_event_receiver.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractButton>

namespace {

using MotionEventReceiver::armable;
using MotionEventReceiver::channelKey;

} // namespace

// The holder is dereferenced on each call, so a model that is set or replaced after construction
// is picked up. The result is null both when there is no holder and when the holder is empty, so
// callers must cope with null.
DeviceModel* LiveRecordingControls::deviceModel() const
{
    return deviceModel_ != nullptr ? *deviceModel_ : nullptr;
}

// The strip's toggles exclude each other; turning "REC on motion" off ends the bulk
// arming with everything it remembered.
void LiveRecordingControls::setRecordingStrip(QAbstractButton* autoRec, QAbstractButton* recOnMotion)
{
    // The switches are updated before the null check, so passing null still replaces the old
    // buttons; only the connections need both buttons.
    switches_.setButtons(autoRec, recOnMotion);
    if (autoRec == nullptr || recOnMotion == nullptr)
        return;
    // These connections are not unique: a second call with the same buttons would run each handler
    // twice per toggle.
    connect(autoRec, &QAbstractButton::toggled, this, &LiveRecordingControls::autoRecordingToggled);
    connect(recOnMotion, &QAbstractButton::toggled, this, &LiveRecordingControls::recordingOnMotionToggled);
}

bool LiveRecordingControls::motionRecordingArmed(const QString& key) const
{
    return switches_.motionRecordingArmed(key);
}

QHash<QString, QString> LiveRecordingControls::motionRecordingStatus() const
{
    return motionRecordingStatus_;
}

// Emptying subscribeFailed_ also gives the devices in it a fresh try at the next bulk refresh,
// which otherwise skips them.
void LiveRecordingControls::endBulkMotionRecording()
{
    switches_.scope().clearBulk();
    subscribeFailed_.clear();
    motionRecordingStatus_.clear();
}

// Flips the armed state of the tile's channel. An armed channel is disarmed without touching its
// events; an unarmed one is armed only after its event subscription is ensured.
void LiveRecordingControls::toggleMotionRecording(VideoWidget* tile)
{
    if (!armable(tile))
        return;
    if (switches_.autoRec()) {
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = tr("Record on motion");
        request.text = tr("Turn off Auto REC first.");
        Prompt::message(tile->window(), request);
        return;
    }
    const bool bulkActive = switches_.recOnMotion();
    const QString key = channelKey(tile);
    bool enabled = false;
    if (!motionRecordingArmed(key)) {
        // On failure the method leaves before setChannel, so a channel whose events cannot arrive
        // stays unarmed.
        if (!MotionEventReceiver::ensure(deviceModel(), tile, tr("Record on motion"), false))
            return;
        enabled = true;
    }
    // The scope must change before the sync, because the sync reads the armed state back through
    // motionRecordingArmed.
    switches_.scope().setChannel(key, enabled, bulkActive);
    syncMotionRecordingTiles();
    refreshRecordingControls();
}

// Copies the armed state to the direct live tiles. applyMotionRecordingChanges passes over tiles
// without this flag, so a change of the scope has to be followed by a sync to take effect.
void LiveRecordingControls::syncMotionRecordingTiles()
{
    for (const auto& [number, tile] : wall_->liveMediaTiles()) {
        if (tile->openState().directLive)
            tile->recording().setMotionEnabled(motionRecordingArmed(channelKey(tile)));
    }
}

// At most one quiet subscription per refresh: a wall of new cameras is subscribed
// one camera per tick, the others wait their turn.
void LiveRecordingControls::refreshBulkMotionRecording()
{
    // While Play all runs the refresh is skipped as a whole, so the armed set and the status texts
    // of the previous refresh stay in force.
    if (openQueue_.playAllRunning())
        return;
    const LiveCameraEvents::MotionRecordingScope& scope = switches_.scope();
    DeviceModel* model = deviceModel();
    QSet<QString> seen;
    QSet<QString> armedNow;
    QHash<QString, QString> status;
    bool attempted = false;
    for (const auto& [number, tile] : wall_->liveMediaTiles()) {
        if (number == 0 || !armable(tile))
            continue;
        LiveWorkspace::Channel channel = tile->workspaceChannel();
        // Two keys are built from one channel: this one with its video source, and deviceKey after
        // the source is cleared. Two sources of one camera thus have two channel keys but share
        // one device key, so a failed subscription counts for both.
        const QString channelKey = LiveDiagnostics::cameraKey(channel.key());
        ONVIF_DEVICE_EX* device = MotionEventReceiver::device(model, channel);
        channel.source.clear();
        const QString deviceKey = LiveDiagnostics::cameraKey(channel.key());
        // Noted before the exclusion and device checks, so a device whose channel is skipped below
        // still keeps its failure mark.
        seen.insert(deviceKey);
        if (scope.excluded.contains(channelKey)) {
            status.insert(channelKey, tr("Motion recording off for this channel"));
            continue;
        }
        if (device == nullptr) {
            status.insert(channelKey, tr("ONVIF device is not available"));
            continue;
        }
        // Events already arrive, so the channel is armed without using up this refresh's single
        // subscription attempt.
        if (MotionEventReceiver::flowing(device)) {
            armedNow.insert(channelKey);
            continue;
        }
        const bool busy = MotionEventReceiver::busy(device);
        if (device->onvif_device.Capabilities.Events.support && !busy) {
            if (subscribeFailed_.contains(deviceKey)) {
                status.insert(channelKey, tr("Event subscription failed \u2014 try Event poll"));
            } else if (attempted) {
                status.insert(channelKey, tr("Waiting for event subscription"));
            } else {
                // Set before the result is known, so a failed attempt also uses up the turn. With
                // three new cameras A, B and C, this refresh tries A and marks B and C as waiting.
                attempted = true;
                if (MotionEventReceiver::ensure(model, tile, QString(), true)) {
                    armedNow.insert(channelKey);
                } else {
                    subscribeFailed_.insert(deviceKey);
                    status.insert(channelKey, tr("Event subscription failed \u2014 try Event poll"));
                }
            }
            continue;
        }
        status.insert(channelKey, busy ? tr("Waiting for camera details") : tr("ONVIF events not available"));
    }
    // Drops failures of devices that were not met on the wall in this pass; such a device gets a
    // new attempt when it comes back.
    for (auto it = subscribeFailed_.begin(); it != subscribeFailed_.end();) {
        if (seen.contains(*it))
            ++it;
        else
            it = subscribeFailed_.erase(it);
    }
    // Both results replace the old ones instead of being merged, so a channel that left the wall,
    // was excluded or lost its event flow is no longer armed in bulk.
    motionRecordingStatus_ = status;
    switches_.scope().bulk = armedNow;
    syncMotionRecordingTiles();
}

// One channel shown on several tiles records once, on its first visible tile that
// can record.
void LiveRecordingControls::applyMotionRecordingChanges(const QList<std::pair<QString, bool>>& changes)
{
    if (changes.isEmpty())
        return;
    const QList<QPair<int, VideoWidget*>> tiles = wall_->liveMediaTiles();
    for (const auto& [key, active] : changes) {
        if (!motionRecordingArmed(key))
            continue;
        bool recording = false;
        VideoWidget* candidate = nullptr;
        for (const auto& [number, tile] : tiles) {
            if (!tile->recording().motionEnabled() || channelKey(tile) != key)
                continue;
            // Each matching tile is told about the change with false; only the tile chosen after
            // the loop gets the second call with true.
            tile->recording().observeMotion(active, false);
            if (!active)
                continue;
            // A tile that records, or whose restart is blocked, rules out a start elsewhere. With
            // the channel on tiles 2 and 5 and tile 5 recording, tile 2 becomes the candidate but
            // is not started.
            recording = recording || tile->recording().inProgress() || tile->recording().motionRestartBlocked();
            if (candidate == nullptr && number > 0 && tile->recording().canStartNow() && !tile->recording().hasError())
                candidate = tile;
        }
        // Decided after the loop, because a tile later in the list may turn out to be recording
        // already.
        if (active && !recording && candidate != nullptr && !openQueue_.playAllRunning())
            candidate->recording().observeMotion(true, true);
    }
    refreshRecordingControls();
}

void LiveRecordingControls::clearMotionRecordingScope()
{
    switches_.scope().channels.clear();
    switches_.scope().clearBulk();
    if (QAbstractButton* recOnMotion = switches_.recOnMotionButton()) {
        // With signals blocked, unchecking does not run recordingOnMotionToggled. The previous
        // blocking state is put back, so a block set by a caller survives.
        const bool blocked = recOnMotion->blockSignals(true);
        recOnMotion->setChecked(false);
        recOnMotion->blockSignals(blocked);
    }
}

void LiveRecordingControls::recordingTick()
{
    // Auto REC takes precedence, so a tick does the work of one mode at most. The two calls below
    // run even when both modes are off.
    if (switches_.autoRec())
        enqueueLocalRecordings(true);
    else if (switches_.recOnMotion())
        refreshBulkMotionRecording();
    wall_->suspendHiddenLocalStreams();
    refreshRecordingControls();
}
