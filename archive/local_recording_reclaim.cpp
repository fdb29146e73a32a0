// FIFO reclaim pass over the managed archive folder.
#include "archive/local_recording_reclaim.h"

#include "archive/local_recording_cleanup_lock.h"
#include "archive/local_recording_segments.h"

#include <QDir>
#include <QFileInfo>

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
    if (cancel.load() || !policy.fifo)
        return ReclaimStatus::Done;
    const QString folder = managedDirectory(root, true);
    if (folder.isEmpty())
        return ReclaimStatus::VolumeUnavailable;

    Volume volume = readVolume(folder);
    if (!usable(volume) || !volume.writable || volume.totalBytes < 1)
        return ReclaimStatus::VolumeUnavailable;
    const int64_t target = LocalRecordingStartCheck::requiredFreeBytes(volume.totalBytes, policy.maxUsedPercent);
    if (volume.freeBytes >= target)
        return ReclaimStatus::Done;

    CleanupLock lock(folder);
    if (!lock.held())
        return ReclaimStatus::LockBusy;
    volume = readVolume(folder);
    if (!usable(volume))
        return ReclaimStatus::VolumeUnavailable;
    if (volume.freeBytes >= target)
        return ReclaimStatus::Done;

    // Managed names begin with their UTC start, so name order is age order.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("vxr-live-*.avi")},
                                                             QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                                                             QDir::Name);
    int deleted = 0;
    for (const QFileInfo& entry : entries) {
        if (cancel.load())
            return ReclaimStatus::Done;
        if (!finishedSegment(entry, folder, true) || !removeFinishedSegment(entry, folder).removed)
            continue;
        ++deleted;
        volume = readVolume(folder);
        if (!usable(volume))
            return ReclaimStatus::VolumeUnavailable;
        if (volume.freeBytes >= target)
            return ReclaimStatus::Done;
        if (deleted == reclaimPassLimit)
            break;
    }
    volume = readVolume(folder);
    if (usable(volume) && volume.freeBytes >= target)
        return ReclaimStatus::Done;
    return deleted > 0 ? ReclaimStatus::StillLow : ReclaimStatus::NothingRemovable;
}

} // namespace LocalRecordingStorage
