// The day scan of the local playback window: every finished, indexed recording in
// the playback roots (each root and its managed folder, not recursive) that overlaps
// one day, ascending by start. Runs on a pool thread; stops when cancel is set.
#pragma once

#include "archive/local_recording_catalog.h"

#include <QList>
#include <QStringList>

#include <atomic>

namespace LocalArchiveDayScan {

QList<LocalRecordingCatalog::Segment> scan(const QStringList& roots, qint64 dayStartMs, qint64 dayEndMs,
                                           const std::atomic<bool>& cancel);

} // namespace LocalArchiveDayScan
