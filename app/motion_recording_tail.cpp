// Time after motion per camera in the settings store.
#include "app/motion_recording_tail.h"

#include <QSettings>

namespace LiveCameraEvents {

namespace {

// Keeps one number of seconds per camera in the settings, with tailKey giving reads and saves the
// same path. Both directions apply inRange, so an out-of-range value that reached the store
// another way is still replaced on reading.
QString tailKey(const QString& cameraKey)
{
    return QStringLiteral("liveWorkspace/v1/motionRecordingTailSeconds/") + cameraKey;
}

bool inRange(int seconds)
{
    return seconds >= 0 && seconds <= maximumMotionRecordingTailSeconds;
}

} // namespace

int readMotionRecordingTail(const QSettings& settings, const QString& cameraKey)
{
    if (cameraKey.isEmpty())
        return defaultMotionRecordingTailSeconds;
    // An absent entry also leaves ok false, which tells it from a stored 0.
    bool ok = false;
    const int seconds = settings.value(tailKey(cameraKey)).toInt(&ok);
    return ok && inRange(seconds) ? seconds : defaultMotionRecordingTailSeconds;
}

void saveMotionRecordingTail(QSettings& settings, const QString& cameraKey, int seconds)
{
    if (cameraKey.isEmpty())
        return;
    settings.setValue(tailKey(cameraKey), inRange(seconds) ? seconds : defaultMotionRecordingTailSeconds);
}

} // namespace LiveCameraEvents
