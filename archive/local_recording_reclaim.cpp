// FIFO reclaim pass over the managed archive folder.
#include "archive/local_recording_reclaim.h"

#include "archive/local_recording_cleanup_lock.h"
#include "archive/local_recording_folder.h"
#include "archive/local_recording_segments.h"

#include <QStringList>

namespace LocalRecordingStorage {

namespace {

using LocalRecordingStartCheck::Volume;

bool usable(const Volume& v)
{
    return v.valid && v.ready && v.freeBytes >= 0;
}

} // namespace

ReclaimStatus reclaim(const QString& root, Policy policy, const std::atomic<bool>& cancel)
{
    return reclaim(root, policy, cancel, LocalRecordingStartCheck::readVolume);
}

ReclaimStatus reclaim(const QString& root, Policy policy, const std::atomic<bool>& cancel,
                      const VolumeReader& readVolume)
{
    // Cancellation and a policy that is off both report Done, here and in the loop below.
    if (cancel.load() || !policy.fifo)
        return ReclaimStatus::Done;
    const QString folder = managedDirectory(root, true);
    if (folder.isEmpty())
        return ReclaimStatus::VolumeUnavailable;

    // This first reading is taken without the lock, so a volume with enough space never contends
    // for it.
    Volume volume = readVolume(folder);
    if (!usable(volume) || !volume.writable || volume.totalBytes < 1)
        return ReclaimStatus::VolumeUnavailable;
    const int64_t target = LocalRecordingStartCheck::requiredFreeBytes(volume.totalBytes, policy.maxUsedPercent);
    if (volume.freeBytes >= target)
        return ReclaimStatus::Done;

    CleanupLock lock(folder);
    if (!lock.held())
        return ReclaimStatus::LockBusy;
    // Read again under the lock, since another cleanup may have freed space in the meantime.
    volume = readVolume(folder);
    if (!usable(volume))
        return ReclaimStatus::VolumeUnavailable;
    if (volume.freeBytes >= target)
        return ReclaimStatus::Done;

    // Listed, checked and removed through the folder held open, so the folder
    // swapped for a link meanwhile cannot send a deletion elsewhere. Managed names
    // begin with their UTC start, so name order is age order.
    const RecordingFolder open(folder);
    QStringList names;
    // A folder that cannot be opened or was moved leaves the list empty, so nothing is deleted.
    if (open.isOpen() && open.stillAtItsPath()) {
        open.forEachName([&](const QString& name) {
            if (name.startsWith(QStringLiteral("vxr-live-")) && name.endsWith(QStringLiteral(".avi")))
                names.append(name);
            return true;
        });
    }
    names.sort();
    int deleted = 0;
    for (const QString& name : names) {
        // Recordings already deleted in this pass stay deleted.
        if (cancel.load())
            return ReclaimStatus::Done;
        // A recording that is unfinished or cannot be removed is passed over and does not count
        // towards the pass limit.
        if (!finishedSegment(open, name, true) || !removeFinishedSegment(open, name, true).removed)
            continue;
        ++deleted;
        // Measured after each deletion so that no more goes than needed: 3 GB short with 2 GB
        // recordings normally ends after the second.
        volume = readVolume(folder);
        if (!usable(volume))
            return ReclaimStatus::VolumeUnavailable;
        if (volume.freeBytes >= target)
            return ReclaimStatus::Done;
        if (deleted == reclaimPassLimit)
            break;
    }
    // Reached when the names run out or the limit is hit; space may also have been freed by
    // others.
    volume = readVolume(folder);
    if (usable(volume) && volume.freeBytes >= target)
        return ReclaimStatus::Done;
    // Sixteen deleted and still short gives StillLow; a folder holding only unfinished segments
    // gives NothingRemovable.
    return deleted > 0 ? ReclaimStatus::StillLow : ReclaimStatus::NothingRemovable;
}

} // namespace LocalRecordingStorage
