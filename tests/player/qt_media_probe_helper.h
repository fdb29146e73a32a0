// Test helper: what Qt Multimedia (the platform media player the archive window
// uses) makes of a media file.
#pragma once

#include <QString>

namespace vxtest {

struct QtMediaProbe {
    bool loaded = false;      // reached LoadedMedia
    long long duration_ms = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    int frames = 0;           // video frames seen after play, up to the first
    QString error;
};

// Loads path in a QMediaPlayer, then plays until the first video frame arrives;
// at most timeout_s. Runs the qt_media_probe program, so that Qt Multimedia's
// back-ends (GStreamer, PulseAudio, their plugins) neither stay in the test process
// nor count in its leak check.
QtMediaProbe qt_media_probe(const QString& path, int timeout_s = 20);

} // namespace vxtest
