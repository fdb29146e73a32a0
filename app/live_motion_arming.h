// Motion arming per channel, keyed by camera key: which channels raise a motion
// notification (once per motion episode: active, then nothing until inactive) and
// which record on motion (armed one by one, or in bulk with exclusions).
#pragma once

#include "app/live_camera_events.h"

#include <QHash>
#include <QSet>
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

// The channels that record on motion: armed one by one, armed by the bulk switch
// at its last refresh, and turned off by the operator while the bulk switch was on.
struct MotionRecordingScope {
    QSet<QString> channels;
    QSet<QString> bulk;
    QSet<QString> excluded;

    // An empty key changes nothing. Turning a channel off while the bulk switch is
    // on excludes it from the bulk set too.
    void setChannel(const QString& key, bool enabled, bool bulkActive);
    // Ends the bulk arming; the channels armed one by one stay.
    void clearBulk();
    // Whether key records on motion, the bulk switch aside.
    bool contains(const QString& key) const
    {
        return channels.contains(key) || (bulk.contains(key) && !excluded.contains(key));
    }
};

} // namespace LiveCameraEvents
