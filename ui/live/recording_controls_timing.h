// Intervals and the volume seam of the local recording controls; tests
// shorten the intervals and hand in made-up volumes.
#pragma once

#include "archive/local_recording_reclaim.h"

struct RecordingControlsTiming {
    int startQueueMs = 250;         // between two recording start attempts
    int storageThrottleMs = 5000;   // between two reclaim passes on the tick
    int dialogTableMs = 1000;       // the Local recordings dialog's table refresh
    int dialogDiskMs = 10000;       // its disk-usage refresh
    // The volume the reclaim pass and the dialog's disk usage read (null: QStorageInfo).
    LocalRecordingStorage::VolumeReader volume;
};

// The process-wide values; tests assign and restore them before making windows.
RecordingControlsTiming& recordingControlsTiming();
