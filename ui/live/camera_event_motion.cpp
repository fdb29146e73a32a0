// Motion arming of the camera events: per-channel motion notifications and record on
// motion (one by one from the tile, or in bulk while the recording strip's
// "REC on motion" is on). Arming makes sure the camera's events arrive.
#include "ui/live/camera_event_intake.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "base/sys_log.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractButton>

namespace {

QString channelCameraKey(const VideoWidget* tile)
{
    return LiveDiagnostics::cameraKey(tile->workspaceChannel().key());
}

// A tile whose motion can be armed: a direct live LAN stream of a known channel.
bool eligible(const VideoWidget* tile)
{
    return tile != nullptr && tile->isDirectLive() && !tile->isInspectionPreview() &&
        tile->workspaceChannel().isValid();
}

bool eventsFlowing(const ONVIF_DEVICE_EX* device)
{
    return device->onvif_device.subscribed != 0 || device->onvif_device.pullPoint != 0;
}

bool deviceBusy(const ONVIF_DEVICE_EX* device)
{
    return device->info_thread != 0 || device->event_poll_thread != 0;
}

} // namespace

CameraEventIntake::RecordingSwitches CameraEventIntake::recordingSwitches() const
{
    RecordingSwitches s;
    if (!autoRecButton_)
        return s;
    s.present = true;
    s.autoRec = autoRecButton_->isChecked();
    s.recOnMotion = recOnMotionButton_ && recOnMotionButton_->isChecked();
    return s;
}

// The strip's toggles exclude each other; turning "REC on motion" off ends the bulk
// arming with everything it remembered (the recording controls' handler).
void CameraEventIntake::setRecordingStrip(QAbstractButton* autoRec, QAbstractButton* recOnMotion)
{
    autoRecButton_ = autoRec;
    recOnMotionButton_ = recOnMotion;
    if (autoRec == nullptr || recOnMotion == nullptr)
        return;
    connect(autoRec, &QAbstractButton::toggled, this, [this](bool on) {
        if (hooks_.autoRecordingToggled)
            hooks_.autoRecordingToggled(on);
    });
    connect(recOnMotion, &QAbstractButton::toggled, this, [this](bool on) {
        if (hooks_.recordingOnMotionToggled)
            hooks_.recordingOnMotionToggled(on);
    });
}

void CameraEventIntake::setAutoRecChecked(bool on)
{
    if (autoRecButton_)
        autoRecButton_->setChecked(on);
}

void CameraEventIntake::setRecOnMotionChecked(bool on)
{
    if (recOnMotionButton_)
        recOnMotionButton_->setChecked(on);
}

bool CameraEventIntake::playAllRunning() const
{
    return hooks_.playAllRunning && hooks_.playAllRunning();
}

void CameraEventIntake::refreshRecordingControls()
{
    if (hooks_.refreshRecordingControls)
        hooks_.refreshRecordingControls();
}

bool CameraEventIntake::motionRecordingScopeInUse() const
{
    return !motionScope_.channels.isEmpty() || !motionScope_.bulk.isEmpty();
}

void CameraEventIntake::clearMotionScope()
{
    motionScope_.channels.clear();
    motionScope_.clearBulk();
}

void CameraEventIntake::endBulkMotionRecording()
{
    motionScope_.clearBulk();
    subscribeFailed_.clear();
    motionRecordingStatus_.clear();
}

bool CameraEventIntake::motionAlertArmed(const QString& key) const
{
    return motionAlerts_.isArmed(key);
}

const QHash<QString, QString>& CameraEventIntake::motionRecordingStatus() const
{
    return motionRecordingStatus_;
}

bool CameraEventIntake::motionRecordingArmed(const QString& key) const
{
    const RecordingSwitches s = recordingSwitches();
    if (!s.present || s.autoRec)
        return false;
    return motionScope_.contains(key);
}

ONVIF_DEVICE_EX* CameraEventIntake::motionEventDevice(LiveWorkspace::Channel channel) const
{
    if (!channel.isValid())
        return nullptr;
    channel.source.clear();
    DeviceModel* model = deviceModel();
    if (model == nullptr)
        return nullptr;
    ONVIF_DEVICE_EX* device = model->getOrgData(model->indexForChannel(channel, true));
    return device != nullptr && device->is_p2p == 0 ? device : nullptr;
}

bool CameraEventIntake::ensureMotionEventReceiver(VideoWidget* tile, const QString& title, bool quiet)
{
    ONVIF_DEVICE_EX* device = tile != nullptr ? motionEventDevice(tile->workspaceChannel()) : nullptr;
    if (device == nullptr)
        return false;
    if (eventsFlowing(device))
        return true;
    ONVIF_DEVICE& onvif = device->onvif_device;
    auto tell = [&](const QString& text) {
        if (quiet)
            return;
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = title;
        request.text = text;
        Prompt::message(tile->window(), request);
    };
    if (onvif.Capabilities.Events.support && !deviceBusy(device)) {
        // One bounded attempt on the UI thread; a failure must not change what the
        // device's error display shows.
        const int32_t timeout = onvif.timeout;
        const uint8_t authFailed = onvif.authFailed;
        const int32_t errCode = onvif.errCode;
        const onvif_Fault fault = onvif.fault;
        onvif.timeout = timeout >= 1 && timeout <= 999 ? timeout : 1000;
        const bool ok = Subscribe(&onvif, g_pDevData->getDeviceIndex(device)) != 0;
        onvif.timeout = timeout;
        onvif.authFailed = authFailed;
        onvif.errCode = errCode;
        onvif.fault = fault;
        if (!ok)
            tell(tr("Could not start the camera's event subscription. If this camera supports Event poll, you can "
                    "start it from the camera menu and try again."));
        return ok;
    }
    tell(deviceBusy(device) ? tr("The camera is still updating. Try again when it is ready.")
                            : tr("The camera did not report ONVIF event support."));
    return false;
}

void CameraEventIntake::toggleMotionAlerts(VideoWidget* tile)
{
    if (!eligible(tile))
        return;
    const QString key = channelCameraKey(tile);
    bool armed = false;
    if (!motionAlerts_.isArmed(key)) {
        if (!ensureMotionEventReceiver(tile, tr("Motion notifications"), false))
            return;
        armed = true;
    }
    motionAlerts_.setArmed(key, armed);
    for (const auto& [number, other] : wall_->liveMediaTiles()) {
        if (other->isDirectLive() && channelCameraKey(other) == key)
            other->setMotionAlertEnabled(armed);
    }
}

void CameraEventIntake::toggleMotionRecording(VideoWidget* tile)
{
    if (!eligible(tile))
        return;
    const RecordingSwitches s = recordingSwitches();
    if (s.autoRec) {
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = tr("Record on motion");
        request.text = tr("Turn off Auto REC first.");
        Prompt::message(tile->window(), request);
        return;
    }
    const QString key = channelCameraKey(tile);
    bool enabled = false;
    if (!motionRecordingArmed(key)) {
        if (!ensureMotionEventReceiver(tile, tr("Record on motion"), false))
            return;
        enabled = true;
    }
    motionScope_.setChannel(key, enabled, s.recOnMotion);
    syncMotionRecordingTiles();
    if (hooks_.refreshRecordingControls)
        hooks_.refreshRecordingControls();
}

void CameraEventIntake::syncMotionRecordingTiles()
{
    for (const auto& [number, tile] : wall_->liveMediaTiles()) {
        if (tile->isDirectLive())
            tile->setMotionRecordingEnabled(motionRecordingArmed(channelCameraKey(tile)));
    }
}

// At most one quiet subscription per refresh: a wall of new cameras is subscribed
// one camera per tick, the others wait their turn.
void CameraEventIntake::refreshBulkMotionRecording()
{
    if ((hooks_.playAllRunning && hooks_.playAllRunning()))
        return;
    QSet<QString> seen;
    QSet<QString> armedNow;
    QHash<QString, QString> status;
    bool attempted = false;
    for (const auto& [number, tile] : wall_->liveMediaTiles()) {
        if (number == 0 || !eligible(tile))
            continue;
        LiveWorkspace::Channel channel = tile->workspaceChannel();
        const QString channelKey = LiveDiagnostics::cameraKey(channel.key());
        ONVIF_DEVICE_EX* device = motionEventDevice(channel);
        channel.source.clear();
        const QString deviceKey = LiveDiagnostics::cameraKey(channel.key());
        seen.insert(deviceKey);
        if (motionScope_.excluded.contains(channelKey)) {
            status.insert(channelKey, tr("Motion recording off for this channel"));
            continue;
        }
        if (device == nullptr) {
            status.insert(channelKey, tr("ONVIF device is not available"));
            continue;
        }
        if (eventsFlowing(device)) {
            armedNow.insert(channelKey);
            continue;
        }
        if (device->onvif_device.Capabilities.Events.support && !deviceBusy(device)) {
            if (subscribeFailed_.contains(deviceKey)) {
                status.insert(channelKey, tr("Event subscription failed \u2014 try Event poll"));
            } else if (attempted) {
                status.insert(channelKey, tr("Waiting for event subscription"));
            } else {
                attempted = true;
                if (ensureMotionEventReceiver(tile, QString(), true)) {
                    armedNow.insert(channelKey);
                } else {
                    subscribeFailed_.insert(deviceKey);
                    status.insert(channelKey, tr("Event subscription failed \u2014 try Event poll"));
                }
            }
            continue;
        }
        status.insert(channelKey,
            deviceBusy(device) ? tr("Waiting for camera details") : tr("ONVIF events not available"));
    }
    for (auto it = subscribeFailed_.begin(); it != subscribeFailed_.end();) {
        if (seen.contains(*it))
            ++it;
        else
            it = subscribeFailed_.erase(it);
    }
    motionRecordingStatus_ = status;
    motionScope_.bulk = armedNow;
    syncMotionRecordingTiles();
}

// One channel shown on several tiles records once, on its first visible tile that
// can record.
void CameraEventIntake::applyMotionRecordingChanges(const QList<std::pair<QString, bool>>& changes)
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
            if (!tile->motionRecordingEnabled() || channelCameraKey(tile) != key)
                continue;
            tile->observeMotionRecording(active, false);
            if (!active)
                continue;
            recording = recording || tile->hasRecordingInProgress() || tile->motionRestartBlocked();
            if (candidate == nullptr && number > 0 && tile->canStartLocalRecording() && !tile->localRecordingHasError())
                candidate = tile;
        }
        if (active && !recording && candidate != nullptr && !(hooks_.playAllRunning && hooks_.playAllRunning()))
            candidate->observeMotionRecording(true, true);
    }
    if (hooks_.refreshRecordingControls)
        hooks_.refreshRecordingControls();
}

void CameraEventIntake::clearMotionRecordingScope()
{
    motionScope_.channels.clear();
    motionScope_.clearBulk();
    if (recOnMotionButton_) {
        const bool blocked = recOnMotionButton_->blockSignals(true);
        recOnMotionButton_->setChecked(false);
        recOnMotionButton_->blockSignals(blocked);
    }
}

QAbstractButton* CameraEventIntake::autoRecButton() const
{
    return autoRecButton_.data();
}

QAbstractButton* CameraEventIntake::recOnMotionButton() const
{
    return recOnMotionButton_.data();
}
