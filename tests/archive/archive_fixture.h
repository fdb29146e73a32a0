// Finished recordings for archive tests: segments written by the project's AVI
// writer from access units that FFmpeg encoded, with their index files beside them,
// laid out exactly as the recorder lays them out (parameter-set chunks first, then
// pictures at 25 fps, audio interleaved after the first key picture).
#pragma once

#include "archive/local_recording_catalog.h"

#include <QByteArray>
#include <QString>

namespace vxtest {

struct SegmentSpec {
    QString folder;                 // where the segment goes (created when missing)
    QString camera;                 // 64 lower-case hexadecimal characters
    QString name = QStringLiteral("Front door");
    QString codec = QStringLiteral("h264"); // h264, hevc or mjpeg
    int width = 320;
    int height = 180;
    int frames = 250;               // pictures at 25 fps
    int gopFrames = 50;             // a key picture every 2 s
    QString audio;                  // empty, "pcma" or "aac"
    qint64 startUtcMs = 0;
    bool index = true;              // write the ".vxr-index.json"
    // The record as earlier recorder versions wrote it: starting at the first
    // picture and counting pictures only, so it misses the file's last slots.
    bool pictureRecord = false;
    // Four flat bars (red, cyan, green, blue from the left) in place of the moving
    // test picture, for colour checks.
    bool colourBars = false;
    // H.264 only: the YUV matrix the pictures are encoded with ("bt709",
    // "smpte170m"; empty: the encoder's default) and whether the stream names it
    // (and the video range).
    QString colourMatrix;
    bool colourTagged = true;
};

// Writes one finished managed segment whose file time 0 lies at startUtcMs; the
// record as the catalogue reads it: the file's timeline, every video chunk (parameter
// sets included) 40 ms. ADD_FAILURE and an empty record on failure.
LocalRecordingCatalog::Segment writeSegment(const SegmentSpec& spec);

// The segment time (ms from the file's start) of picture k: H.26x files hold two or
// three parameter-set chunks first.
qint64 pictureTimeMs(const QString& codec, int k);

// A camera key made of one repeated hexadecimal digit.
QString cameraKey(char digit);

// Sets TZ for the test's lifetime (the archive shows and cuts days in local time).
class LocalZone {
public:
    explicit LocalZone(const char* zone);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray previous_;
    bool had_ = false;
};

} // namespace vxtest
