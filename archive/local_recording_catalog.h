// The catalogue of finished recordings: one small JSON index file beside each
// finished segment (its path followed by ".vxr-index.json"), written when the
// segment is closed and read back by the archive browser.
#pragma once

#include <QString>
#include <QtGlobal>

class QFileInfo;

namespace LocalRecordingCatalog {

// One finished recording. An empty record (empty path and camera) means "none".
struct Segment {
    QString path;          // absolute path of the ".avi" file
    QString camera;        // camera key: 64 lower-case hexadecimal characters
    QString name;          // display name, simplified, at most 160 characters
    qint64 startUtcMs = 0; // start, UTC milliseconds since the epoch
    qint64 durationMs = 0; // duration, milliseconds
    bool audio = false;    // the segment holds an audio track
};

// Writes the index file of segment atomically (a temporary file committed in one
// step). Refuses (false, nothing written) a camera key that is not 64 characters
// of 0-9a-f, a start or a duration below 1 ms. True when the file was committed.
bool write(const Segment& segment);

// Reads and validates the index file of the ".avi" file media. The empty record
// when media is not a finished ".avi" (regular, no link, no ".idx" beside it) or
// when the index is missing, a link, over 4096 bytes or invalid.
Segment read(const QFileInfo& media);

// Validates the bytes read from an index file (no more than 4097 read) as the
// index of the ".avi" at mediaPath, an absolute path. The empty record when they
// are over 4096 bytes or not a valid index. For readers that opened the index
// themselves; read() ends here too.
Segment fromIndexBytes(const QByteArray& bytes, const QString& mediaPath);

// The most bytes an index file may hold.
constexpr qint64 maxIndexBytes = 4096;

} // namespace LocalRecordingCatalog
