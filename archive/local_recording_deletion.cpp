// Planning and removal of finished local recordings.
#include "archive/local_recording_deletion.h"

#include "archive/local_recording_cleanup_lock.h"
#include "archive/local_recording_folder.h"
#include "archive/local_recording_segments.h"
#include "archive/local_recording_storage.h"

#include <QFileInfo>
#include <QSet>

#include <limits>
#include <utility>

namespace LocalRecordingStorage {

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    return b > 0 && a > max - b ? max : a + b;
}

// The folder is the managed folder of its own parent: covers a root that points
// into the managed folder.
bool managedOfParent(const QString& folder)
{
    const QString parent = QFileInfo(folder).path();
    return !parent.isEmpty() && managedDirectory(parent, false) == folder;
}

RemovalStepHook& removalStepHook()
{
    static RemovalStepHook hook;
    return hook;
}

// The names a candidate folder's listing passes on to the finished-recording check.
bool candidateName(const QString& name, bool managed)
{
    return managed ? name.startsWith(QStringLiteral("vxr-live-")) && name.endsWith(QStringLiteral(".avi"))
                   : name.startsWith(QStringLiteral("cam-")) && name.endsWith(QStringLiteral(".avi"));
}

} // namespace

void setRemovalStepHook(RemovalStepHook hook)
{
    removalStepHook() = std::move(hook);
}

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
            // Listed once and checked through the folder held open: one canonical
            // check of the folder, then one look-up per candidate name. A side index
            // is found in the listing itself; removal looks for it again per file.
            const RecordingFolder folder(candidate);
            QStringList names;
            QSet<QString> sideIndexes;
            bool cancelled = false;
            folder.forEachName([&](const QString& name) {
                if (cancel.load()) {
                    cancelled = true;
                    return false;
                }
                if (name.endsWith(QStringLiteral(".idx")))
                    sideIndexes.insert(name);
                else if (candidateName(name, managed))
                    names.append(name);
                return true;
            });
            batch.targets.reserve(names.size());
            for (const QString& name : std::as_const(names)) {
                if (cancelled || cancel.load()) {
                    cancelled = true;
                    break;
                }
                FolderEntry entry;
                if (!finishedListedSegment(folder, name, managed, sideIndexes.contains(name + QStringLiteral(".idx")),
                                           &entry))
                    continue;
                batch.targets.append({name, entry.size, entry.modified()});
                ++plan.files;
                plan.bytes = saturatingAdd(plan.bytes, entry.size);
            }
            if (cancelled)
                return {};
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
        // The folder is checked once and held open; every file below is looked up
        // and unlinked relative to it, so swapping the folder for a link later in
        // the batch cannot send a deletion elsewhere.
        const RecordingFolder folder(batch.directory);
        if (!folder.isOpen() || (batch.managed && !managedOfParent(batch.directory))) {
            result.skipped += batch.targets.size();
            continue;
        }
        CleanupLock lock(batch.directory);
        if (!lock.held() || !folder.stillAtItsPath()) {
            result.skipped += batch.targets.size();
            continue;
        }
        for (qsizetype i = 0; i < batch.targets.size(); ++i) {
            if (removalStepHook())
                removalStepHook()(batch, int(i));
            if (cancel.load())
                break;
            const DeleteTarget& target = batch.targets[i];
            FolderEntry entry;
            const bool unchanged = finishedSegment(folder, target.fileName, batch.managed, &entry)
                && entry.size == target.size && entry.modifiedMs == target.modified.toMSecsSinceEpoch();
            if (!unchanged) {
                ++result.skipped;
                continue;
            }
            const SegmentRemoval removal = removeFinishedSegment(folder, target.fileName, true);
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
