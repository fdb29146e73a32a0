// Which channels raise a motion notification: a channel armed by the operator
// notifies once per motion episode (active, then nothing until inactive).
#pragma once

#include "app/live_camera_events.h"

#include <QHash>
#include <QString>

namespace LiveCameraEvents {

class MotionAlerts {
public:
    // An empty key changes nothing; arming resets the channel's latch.
    void setArmed(const QString& key, bool armed);
    bool isArmed(const QString& key) const { return armed_.contains(key); }
    // True for an active, non-initial motion event of an armed channel whose
    // latch is clear (then set); an inactive event clears the latch.
    bool shouldNotify(const Event& event, const QString& fallbackKey);

private:
    QHash<QString, bool> armed_; // camera key -> notified latch
};

} // namespace LiveCameraEvents
