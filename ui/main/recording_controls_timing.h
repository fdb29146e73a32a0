// Intervals and the volume seam of the window's local recording controls; tests
// shorten the intervals and hand in made-up volumes.
#pragma once

#include "archive/local_recording_reclaim.h"

struct RecordingControlsTiming {
    int startQueueMs = 250;         // between two recording start attempts
    int storageThrottleMs = 5000;   // between two reclaim passes on the tick
    // The volume the reclaim pass reads (null: QStorageInfo).
    LocalRecordingStorage::VolumeReader volume;
};

// The process-wide values; tests assign and restore them before making windows.
RecordingControlsTiming& recordingControlsTiming();
