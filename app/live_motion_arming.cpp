// Motion notification and motion recording arming per channel.
#include "app/live_motion_arming.h"

namespace LiveCameraEvents {

// Holds the motion switches per channel: a key present in armed_ is armed and its bool tells
// whether the running episode was already announced, while recording combines single arming with a
// bulk set minus exclusions.
void MotionAlerts::setArmed(const QString& key, bool armed)
{
    if (key.isEmpty())
        return;
    if (armed)
        armed_.insert(key, false);
    else
        armed_.remove(key);
}

bool MotionAlerts::shouldNotify(const Event& event, const QString& fallbackKey)
{
    if (event.kind != Motion)
        return false;
    const QString key = event.channelKey.isEmpty() ? fallbackKey : event.channelKey;
    auto it = armed_.find(key);
    if (key.isEmpty() || it == armed_.end())
        return false;
    // Runs before the initial check, so even an initial inactive event clears the latch.
    if (event.state == StateInactive)
        it.value() = false;
    if (event.initial || event.state != StateActive || it.value())
        return false;
    it.value() = true;
    return true;
}

void MotionRecordingScope::setChannel(const QString& key, bool enabled, bool bulkActive)
{
    if (key.isEmpty())
        return;
    if (enabled) {
        excluded.remove(key);
        channels.insert(key);
        return;
    }
    channels.remove(key);
    // Without this, contains would still find the key through bulk.
    if (bulkActive)
        excluded.insert(key);
}

void MotionRecordingScope::clearBulk()
{
    bulk.clear();
    excluded.clear();
}

} // namespace LiveCameraEvents
