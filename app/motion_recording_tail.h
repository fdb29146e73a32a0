// The time after motion of one camera: how long a motion recording goes on once
// motion ended, kept per camera key in the settings (0..120 s, 5 s by default).
#pragma once

#include <QString>

class QSettings;

namespace LiveCameraEvents {

inline constexpr int defaultMotionRecordingTailSeconds = 5;
inline constexpr int maximumMotionRecordingTailSeconds = 120;

// The stored seconds for cameraKey; 5 for an empty key and for a stored value that
// is not a number in 0..120.
int readMotionRecordingTail(const QSettings& settings, const QString& cameraKey);

// Stores seconds for cameraKey (5 in place of a value outside 0..120); an empty key
// stores nothing.
void saveMotionRecordingTail(QSettings& settings, const QString& cameraKey, int seconds);

} // namespace LiveCameraEvents
