/*
 * Collects the recordings that touch a time window from a list of root folders. Each root gives
 * two candidate folders; empty and repeated ones are dropped, and matching files are read into
 * segments and filtered. Sorting comes last because the folders are read one after another. A set
 * cancel flag discards what was found, so the caller must check it to tell that from an empty day.
 */
#include "archive/local_archive_day_scan.h"

#include "archive/local_recording_storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace LocalArchiveDayScan {

QList<LocalRecordingCatalog::Segment> scan(const QStringList& roots, qint64 dayStartMs, qint64 dayEndMs,
                                           const std::atomic<bool>& cancel)
{
    QList<LocalRecordingCatalog::Segment> kept;
    QStringList seen;
    for (const QString& root : roots) {
        if (cancel.load())
            return {};
        const QString folders[] = {QFileInfo(root).canonicalFilePath(),
                                   LocalRecordingStorage::managedDirectory(root, false)};
        for (const QString& folder : folders) {
            if (folder.isEmpty() || seen.contains(folder))
                continue;
            seen << folder;
            QDirIterator it(folder, {QStringLiteral("vxr-live-*.avi"), QStringLiteral("cam-*.avi")},
                            QDir::Files | QDir::NoSymLinks);
            while (it.hasNext()) {
                if (cancel.load())
                    return {};
                const QFileInfo info(it.next());
                if (!info.isFile() || info.isSymLink())
                    continue;
                const LocalRecordingCatalog::Segment s = LocalRecordingCatalog::read(info);
                // Ends are exclusive: for a day of 1000 to 2000, a segment from 900 lasting 100
                // ends at 1000 and is left out.
                if (s.startUtcMs >= 1 && s.startUtcMs < dayEndMs && s.startUtcMs + s.durationMs > dayStartMs)
                    kept.append(s);
            }
        }
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.startUtcMs < b.startUtcMs; });
    return kept;
}

} // namespace LocalArchiveDayScan
