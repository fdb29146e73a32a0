// Whether a local recording may start on a volume: the folder must be usable, at
// least 512 MiB free, and with the FIFO archive on the volume must keep the share
// the archive policy leaves free. Pure checks over a volume reading, so tests can
// hand in made-up volumes; readVolume reads a real one through QStorageInfo.
#pragma once

#include "archive/local_recording_storage.h"

#include <QString>

#include <cstdint>

namespace LocalRecordingStartCheck {

// The smallest free space a recording starts with: 512 MiB.
inline constexpr int64_t minimumFreeBytes = 536870912;

// What the start checks need of the volume holding the recording folder.
struct Volume {
    bool folderExists = false;
    bool valid = false;
    bool ready = false;
    bool writable = false;
    int64_t freeBytes = 0;  // bytes available to the user (may be negative when unknown)
    int64_t totalBytes = 0; // size of the volume
};

enum class Result {
    Ok,
    FolderUnavailable, // empty, missing, or on an invalid, unready or read-only volume
    NotEnoughSpace,    // below the 512 MiB floor
    AboveArchiveLimit, // FIFO archive on: less free than the policy keeps
};

// The volume holding folder (folderExists false for an empty or missing folder).
Volume readVolume(const QString& folder);

// The free space the FIFO archive keeps on a volume of totalBytes: the share above
// maxUsedPercent (clamped to 50..99), rounded up, and never below the floor.
int64_t requiredFreeBytes(int64_t totalBytes, int maxUsedPercent);

// The checks in order: folder, floor, then (FIFO on) the archive's share.
Result check(const QString& folder, const Volume& volume, const LocalRecordingStorage::Policy& policy);

} // namespace LocalRecordingStartCheck
