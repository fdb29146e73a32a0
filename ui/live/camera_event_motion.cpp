// Motion notifications of the camera events, armed per channel from a tile. Arming
// makes sure the camera's events arrive.
#include "ui/live/camera_event_intake.h"

#include "ui/live/motion_event_receiver.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

namespace {

using MotionEventReceiver::armable;
using MotionEventReceiver::channelKey;

} // namespace

bool CameraEventIntake::motionAlertArmed(const QString& key) const
{
    return motionAlerts_.isArmed(key);
}

void CameraEventIntake::toggleMotionAlerts(VideoWidget* tile)
{
    if (!armable(tile))
        return;
    const QString key = channelKey(tile);
    bool armed = false;
    if (!motionAlerts_.isArmed(key)) {
        if (!MotionEventReceiver::ensure(deviceModel(), tile, tr("Motion notifications"), false))
            return;
        armed = true;
    }
    motionAlerts_.setArmed(key, armed);
    for (const auto& [number, other] : wall_->liveMediaTiles()) {
        if (other->openState().directLive && channelKey(other) == key)
            other->setMotionAlertEnabled(armed);
    }
}
