// Planning and removal of finished local recordings.
#include "archive/local_recording_deletion.h"

#include "archive/local_recording_cleanup_lock.h"
#include "archive/local_recording_segments.h"
#include "archive/local_recording_storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <limits>

namespace LocalRecordingStorage {

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    return b > 0 && a > max - b ? max : a + b;
}

bool realFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.canonicalFilePath() == path;
}

// The folder is the managed folder of its own parent: covers a root that points
// into the managed folder.
bool managedOfParent(const QString& folder)
{
    const QString parent = QFileInfo(folder).path();
    return !parent.isEmpty() && managedDirectory(parent, false) == folder;
}

} // namespace

DeletePlan planFinishedDeletion(const QStringList& roots, const std::atomic<bool>& cancel)
{
    DeletePlan plan;
    QStringList seen;
    for (const QString& root : roots) {
        if (cancel.load())
            return {};
        if (root.isEmpty())
            continue;
        const QString managedOfRoot = managedDirectory(root, false);
        const QString candidates[] = {managedOfRoot, QFileInfo(root).canonicalFilePath()};
        for (const QString& candidate : candidates) {
            if (candidate.isEmpty() || seen.contains(candidate))
                continue;
            seen.append(candidate);
            const bool managed = candidate == managedOfRoot || managedOfParent(candidate);
            DeleteBatch batch{candidate, managed, {}};
            QDirIterator it(candidate,
                            {managed ? QStringLiteral("vxr-live-*.avi") : QStringLiteral("cam-*.avi")},
                            QDir::Files | QDir::NoSymLinks | QDir::Hidden);
            while (it.hasNext()) {
                if (cancel.load())
                    return {};
                const QFileInfo entry(it.next());
                if (!finishedSegment(entry, candidate, managed))
                    continue;
                batch.targets.append({entry.fileName(), entry.size(), entry.lastModified()});
                ++plan.files;
                plan.bytes = saturatingAdd(plan.bytes, entry.size());
            }
            if (!batch.targets.isEmpty())
                plan.batches.append(batch);
        }
    }
    if (cancel.load())
        return {};
    return plan;
}

DeleteResult removePlannedRecordings(const DeletePlan& plan, const std::atomic<bool>& cancel)
{
    DeleteResult result;
    for (const DeleteBatch& batch : plan.batches) {
        if (cancel.load())
            break;
        if (!realFolder(batch.directory) || (batch.managed && !managedOfParent(batch.directory))) {
            result.skipped += batch.targets.size();
            continue;
        }
        CleanupLock lock(batch.directory);
        if (!lock.held()) {
            result.skipped += batch.targets.size();
            continue;
        }
        const QDir folder(batch.directory);
        for (const DeleteTarget& target : batch.targets) {
            if (cancel.load())
                break;
            const QFileInfo file(folder.filePath(target.fileName));
            const bool unchanged = file.fileName() == target.fileName && file.size() == target.size
                && file.lastModified() == target.modified && finishedSegment(file, batch.directory, batch.managed);
            if (!unchanged) {
                ++result.skipped;
                continue;
            }
            const SegmentRemoval removal = removeFinishedSegment(file, batch.directory);
            if (removal.removed)
                ++result.removed;
            else
                ++result.skipped;
            if (removal.indexLeft)
                ++result.indexFailures;
        }
    }
    return result;
}

} // namespace LocalRecordingStorage
