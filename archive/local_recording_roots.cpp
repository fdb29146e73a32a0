// Recording roots for the archive browser and the deletion.
#include "archive/local_recording_roots.h"

#include "archive/local_recording_storage.h"

#include <QSettings>

namespace LocalRecordingStorage {

QStringList recordingRootsForPlayback()
{
    const QString fallback = defaultRecordingFolder();
    const QString configured = QSettings().value(QStringLiteral("recordPath")).toString();
    if (configured.isEmpty() || configured == fallback)
        return {fallback};
    return {configured, fallback};
}

} // namespace LocalRecordingStorage
