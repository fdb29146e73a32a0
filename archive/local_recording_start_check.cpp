// Start checks of a local recording over a volume reading.
#include "archive/local_recording_start_check.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace LocalRecordingStartCheck {

// A volume reading is taken once into a plain struct, then judged in order: usable folder, fixed
// floor, archive share. Judging touches no disk, so the answer is only as fresh as the reading
// passed in.
Volume readVolume(const QString& folder)
{
    Volume v;
    // The early return leaves every flag false, which check reports as FolderUnavailable.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return v;
    v.folderExists = true;
    const QStorageInfo info(folder);
    v.valid = info.isValid();
    v.ready = info.isReady();
    v.writable = !info.isReadOnly();
    v.freeBytes = info.bytesAvailable();
    v.totalBytes = info.bytesTotal();
    return v;
}

int64_t requiredFreeBytes(int64_t totalBytes, int maxUsedPercent)
{
    const int64_t keepPercent = 100 - std::clamp(maxUsedPercent, 50, 99);
    const int64_t total = std::max<int64_t>(totalBytes, 0);
    // In integers without overflow: whole hundredths, then the rounded-up rest.
    const int64_t share = total / 100 * keepPercent + (total % 100 * keepPercent + 99) / 100;
    // At 95 percent the floor wins on volumes under 10 GiB, where 5 percent is less than 512 MiB.
    return std::max(share, minimumFreeBytes);
}

Result check(const QString& folder, const Volume& volume, const LocalRecordingStorage::Policy& policy)
{
    if (folder.isEmpty() || !volume.folderExists || !volume.valid || !volume.ready || !volume.writable)
        return Result::FolderUnavailable;
    // A negative, unknown free count also ends here.
    if (volume.freeBytes < minimumFreeBytes)
        return Result::NotEnoughSpace;
    if (policy.fifo) {
        if (volume.freeBytes < 0 || volume.totalBytes < 1
            || volume.freeBytes < requiredFreeBytes(volume.totalBytes, policy.maxUsedPercent))
            return Result::AboveArchiveLimit;
    }
    return Result::Ok;
}

} // namespace LocalRecordingStartCheck
