// How full the volume of the recording folder is, as the Local recordings dialog
// shows it: which folder to show, whether it exists, and the volume's figures
// against the FIFO free-space target. Pure over the file system and a volume
// reading, so tests hand in made-up volumes; may run on any thread.
#pragma once

#include "archive/local_recording_reclaim.h"
#include "archive/local_recording_storage.h"

#include <QString>

namespace LocalRecordingStorage {

// One measurement of the recording volume.
struct VolumeSnapshot {
    bool fifo = false;          // the policy measured with
    int maxUsedPercent = 95;
    bool resolved = false;      // reportFolder is an existing directory
    QString reportFolder;       // the folder to show (may not exist)
    qint64 totalBytes = 0;      // 0 when unknown
    qint64 freeBytes = 0;       // available to the user
    int usedPercent = 0;        // 0..100
    qint64 headroomBytes = 0;   // writable before the FIFO target; 0 with FIFO off
    bool thresholdReached = false; // FIFO on and free space below the target
    bool readOnly = false;
    bool configuredFolderMissing = false; // FIFO off, a folder configured, nothing there
};

// Where the folders come from: the configured recording folder ("recordPath", empty
// when unset), the default recording folder and the application folder.
struct VolumeFolders {
    QString configured;
    QString defaultFolder;
    QString applicationFolder;
};

// The folders of this process: the setting, defaultRecordingFolder() and the
// application directory. Reads the default settings store.
VolumeFolders volumeFolders();

// Measures with policy: with FIFO on the managed folder of the configured folder
// (taken as it is, existing or not), with FIFO off the configured folder, or the
// default folder when nothing exists at the configured path. readVolume null:
// QStorageInfo.
VolumeSnapshot measureVolume(Policy policy, const VolumeFolders& folders, const VolumeReader& readVolume);

} // namespace LocalRecordingStorage
