// What the player's recorder needs from the application and the archive: the
// recording settings, file naming, the FIFO archive policy, the managed archive
// folder, segment naming and publishing, and the catalogue. The media layer cannot
// reach those layers itself, so they register their functions here at start-up.
// Until they do, the defaults read the same settings keys ("recordPath",
// "recordSize", "recordTime") through QSettings, treat the FIFO policy as off and
// answer "unavailable" for the archive's operations.
#pragma once

#include <QString>
#include <QtGlobal>

// One finished recording as the catalogue records it.
struct RecordedSegment {
    QString path;          // the finished ".avi" file
    QString camera;        // camera key
    QString name;          // display name
    qint64 startUtcMs = 0; // start, UTC milliseconds
    qint64 durationMs = 0; // duration, milliseconds (at least 1)
    bool audio = false;    // audio bytes were written
};

struct RecordingEnv {
    // Recording folder (the "recordPath" setting, else "record" beside the executable).
    QString (*recordPath)();
    // File size limit in KB (0 = default of 1 GiB) and duration limit in seconds (0 = none).
    int (*recordSizeKb)();
    int (*recordTimeSeconds)();
    // prefix + "_" + local date and time "yyyyMMdd_HHmmsszzz" + suffix.
    QString (*tempFile)(const QString& prefix, const QString& suffix);
    // The FIFO archive policy's flag.
    bool (*fifoPolicy)();
    // The recording root, and its managed archive folder (empty: unusable).
    QString (*recordingRoot)();
    QString (*managedDirectory)(const QString& root, bool create);
    // A new ".part" segment path in folder (creates nothing).
    QString (*newSegment)(const QString& folder);
    // Renames a finished ".part" to ".avi"; false when unfinished or the rename fails.
    bool (*publishSegment)(const QString& partPath);
    // Writes the catalogue record beside the segment (a managed one's before it is
    // published, named for its final ".avi"); false when nothing was written.
    bool (*writeCatalog)(const RecordedSegment& segment);
    // Removes the catalogue record of the ".avi" path (a publish that failed).
    bool (*removeCatalog)(const QString& aviPath);
    // UTC milliseconds now (segment start times).
    qint64 (*nowUtcMs)();
};

// The defaults described above.
RecordingEnv recording_env_defaults();
// Replaces the functions; a null member keeps its default. Any thread, any time.
void recording_env_register(const RecordingEnv& env);
// The functions in force.
RecordingEnv recording_env();
