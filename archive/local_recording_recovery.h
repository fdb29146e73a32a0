// Start-up recovery of managed segments a crash left as ".part": one the AVI writer
// had closed (no ".idx" beside it) is finished and gets published, so its catalogue
// record (written before the rename) becomes visible. One still marked unfinished
// is left as it is.
#pragma once

#include <QString>
#include <QStringList>

namespace LocalRecordingStorage {

// Publishes the closed ".part" segments in root's managed folder (not created).
// Returns the ".avi" paths published.
QStringList publishClosedSegments(const QString& root);

} // namespace LocalRecordingStorage
