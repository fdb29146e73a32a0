// Publishing closed segments left behind by a crash.
#include "archive/local_recording_recovery.h"

#include "archive/local_recording_storage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace LocalRecordingStorage {

QStringList publishClosedSegments(const QString& root)
{
    // Stricter than the wildcard used for the listing: exactly 17 digits, then 32 lower-case
    // hexadecimal characters. Other ".part" files are left alone.
    static const QRegularExpression partName(QStringLiteral("^vxr-live-[0-9]{17}-[0-9a-f]{32}\\.part$"));
    QStringList published;
    const QString folder = managedDirectory(root, false);
    if (folder.isEmpty())
        return published;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("vxr-live-*.part")},
                                                             QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // An empty file holds no recording and stays unpublished.
        if (!partName.match(entry.fileName()).hasMatch() || entry.size() == 0)
            continue;
        // publishSegment itself refuses a segment whose ".idx" still exists.
        if (publishSegment(entry.absoluteFilePath())) {
            // Only segments that publishSegment accepted are reported; a refused one does not stop
            // the rest.
            const QString path = entry.absoluteFilePath();
            // Five is the length of ".part", so a path ending in "x.part" is returned ending in
            // "x.avi".
            published << path.left(path.size() - 5) + QStringLiteral(".avi");
        }
    }
    return published;
}

} // namespace LocalRecordingStorage
