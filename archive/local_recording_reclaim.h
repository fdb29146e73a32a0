// The FIFO reclaim pass: deletes the oldest finished managed recordings until the
// volume has the free space the policy keeps, at most 16 per pass, under the
// folder's cleanup lock. Never touches a segment still being written.
#pragma once

#include "archive/local_recording_start_check.h"
#include "archive/local_recording_storage.h"

#include <QString>

#include <atomic>
#include <functional>

namespace LocalRecordingStorage {

enum class ReclaimStatus {
    Done = 0,              // enough free space, nothing to do, policy off or cancelled
    LockBusy = 1,          // another cleanup holds the folder's lock
    VolumeUnavailable = 2, // no managed folder, or the volume is not usable
    StillLow = 3,          // deleted some but free space is still short (or the pass limit)
    NothingRemovable = 4,  // short of space and nothing could be deleted
};

// Most recordings one pass deletes; the caller repeats passes.
inline constexpr int reclaimPassLimit = 16;

// Reads the volume holding a folder; tests hand in made-up volumes.
using VolumeReader = std::function<LocalRecordingStartCheck::Volume(const QString& folder)>;

// One reclaim pass over root's managed folder (created when missing), the volume
// read through QStorageInfo.
ReclaimStatus reclaim(const QString& root, Policy policy, const std::atomic<bool>& cancel);

// The same with the volume read through readVolume (re-read after every deletion).
ReclaimStatus reclaim(const QString& root, Policy policy, const std::atomic<bool>& cancel,
                      const VolumeReader& readVolume);

} // namespace LocalRecordingStorage
