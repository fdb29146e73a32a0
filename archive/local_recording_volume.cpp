// The recording volume's figures for the Local recordings dialog.
#include "archive/local_recording_volume.h"

#include "archive/local_recording_start_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace LocalRecordingStorage {

// Picks the folder to show and a directory to measure, which may differ, then sets the volume's
// figures against the FIFO target. The folders are gathered separately from the measuring, so
// measureVolume depends only on its arguments and the file system. Figures that cannot be read
// stay zero.
VolumeFolders volumeFolders()
{
    VolumeFolders folders;
    folders.configured = QSettings().value(QStringLiteral("recordPath")).toString();
    folders.defaultFolder = defaultRecordingFolder();
    folders.applicationFolder = QCoreApplication::applicationDirPath();
    return folders;
}

VolumeSnapshot measureVolume(Policy policy, const VolumeFolders& folders, const VolumeReader& readVolume)
{
    VolumeSnapshot snapshot;
    snapshot.fifo = policy.fifo;
    snapshot.maxUsedPercent = policy.maxUsedPercent;

    const QString& configured = folders.configured;
    // A dangling link counts as something being there, so it does not cause a fallback to the
    // default folder.
    const bool configuredExists = !configured.isEmpty()
        && (QFileInfo::exists(configured) || QFileInfo(configured).isSymLink());
    snapshot.configuredFolderMissing = !policy.fifo && !configured.isEmpty() && !configuredExists;
    const bool useConfigured = !configured.isEmpty() && !snapshot.configuredFolderMissing;
    const QString root = useConfigured ? configured : folders.defaultFolder;
    // Passing false keeps a mere measurement from creating the managed folder.
    const QString candidate = policy.fifo ? managedDirectory(root, false) : root;

    QString measured;
    if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
        measured = candidate;
        snapshot.resolved = true;
    } else if (useConfigured || QFileInfo::exists(folders.defaultFolder)) {
        // With no usable candidate the root stands in, as its volume is where the managed folder
        // would be. If the root is missing too, nothing is measured.
        measured = root;
    } else {
        measured = folders.applicationFolder;
    }

    if (!measured.isEmpty() && QFileInfo(measured).isDir()) {
        const QString path = QFileInfo(measured).absoluteFilePath();
        const LocalRecordingStartCheck::Volume volume
            = readVolume ? readVolume(path) : LocalRecordingStartCheck::readVolume(path);
        const qint64 total = volume.totalBytes;
        const qint64 free = volume.freeBytes;
        // Rejecting a zero total protects the division below, and free above total would give a
        // negative usage.
        if (volume.folderExists && volume.valid && volume.ready && total >= free && total >= 1 && free >= 0) {
            snapshot.totalBytes = total;
            snapshot.freeBytes = free;
            snapshot.readOnly = !volume.writable;
            const qint64 target = LocalRecordingStartCheck::requiredFreeBytes(total, policy.maxUsedPercent);
            snapshot.usedPercent = int(std::lround(double(total - free) / double(total) * 100.0));
            // With 200 GB total, 8 GB free and a 95 percent limit, the target is 10 GB: usage
            // shows 96, the threshold is reached and headroom is 0. With 30 GB free, headroom is
            // 20 GB.
            snapshot.thresholdReached = policy.fifo && free < target;
            snapshot.headroomBytes = policy.fifo ? std::max<qint64>(0, free - target) : 0;
        }
    }

    snapshot.reportFolder = !candidate.isEmpty()
        ? candidate
        : QDir(root).filePath(QString::fromLatin1(managedFolderName));
    return snapshot;
}

} // namespace LocalRecordingStorage
