// The archive's side of the recorder's registration hook.
#include "archive/recording_env_archive.h"

#include "archive/local_recording_catalog.h"
#include "archive/local_recording_storage.h"
#include "media/player/recording_env.h"

#include <QFile>
#include <QSettings>

namespace {

// Hands the recorder a table of functions, so it reaches the archive through callbacks. Small
// adapters fit the policy and catalogue to the table, while the storage functions go in directly.
// The policy is read from settings at each call, so a saved change applies without registering
// again.
bool fifoPolicy()
{
    return LocalRecordingStorage::policy(QSettings()).fifo;
}

bool writeCatalog(const RecordedSegment& segment)
{
    LocalRecordingCatalog::Segment record;
    record.path = segment.path;
    record.camera = segment.camera;
    record.name = segment.name;
    record.startUtcMs = segment.startUtcMs;
    record.durationMs = segment.durationMs;
    record.audio = segment.audio;
    return LocalRecordingCatalog::write(record);
}

bool removeCatalog(const QString& aviPath)
{
    // The suffix must match the one removeFinishedSegment uses; a missing index returns false.
    return QFile::remove(aviPath + QStringLiteral(".vxr-index.json"));
}

} // namespace

void archive_register_recording_env()
{
    // Starting from the current table keeps the entries not assigned below.
    RecordingEnv env = recording_env();
    env.fifoPolicy = fifoPolicy;
    env.recordingRoot = LocalRecordingStorage::recordingRoot;
    env.managedDirectory = LocalRecordingStorage::managedDirectory;
    env.newSegment = LocalRecordingStorage::newSegment;
    env.publishSegment = LocalRecordingStorage::publishSegment;
    env.writeCatalog = writeCatalog;
    env.removeCatalog = removeCatalog;
    recording_env_register(env);
}
