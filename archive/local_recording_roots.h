// The folders that hold local recordings to browse or delete.
#pragma once

#include <QStringList>

namespace LocalRecordingStorage {

// The "recordPath" setting followed by the default recording folder, or the default
// folder alone when the setting is empty or equal to it (exact, case-sensitive).
// Creates nothing; the folders may not exist.
QStringList recordingRootsForPlayback();

} // namespace LocalRecordingStorage
