// TileTiming: the intervals and clocks of one video tile. Tests replace them to
// run a tile's pacing without waiting on the wall clock.
#pragma once

#include "archive/local_recording_start_check.h"

#include <QString>

#include <cstdint>
#include <functional>

struct TileTiming {
    int reconnectMs = 5000;       // reconnect after a failure
    int denseSpreadMs = 2000;     // extra spread on a wall of more than 32 tiles
    int progressMs = 1000;        // progress tick while playing
    int hoverMs = 1000;           // hover check while video plays
    int64_t noVideoMs = 10000;    // no decoded frame for this long: "No video"
    int noDataSeconds = 0;        // seconds without media before the player reports
                                  // a stall (0: the player's own default)
    std::function<int64_t()> steadyNowMs; // steady clock (player frame times use it)
    std::function<int64_t()> wallNowMs;   // milliseconds since the epoch
    int motionCapMs = 300000;       // a motion recording ends this long after the last motion
    int motionTailUnitMs = 1000;    // one second of the time after motion
    int talkbackWatchdogMs = 8000;  // talk-back open without a ready back channel
    int remoteRetryMs = 1000;       // control link of a remote agent not ready yet
    int remoteReattachMs = 2000;    // a lost remote stream is asked for again
    int64_t remoteFirstFrameMs = 12000; // a remote stream without a decoded frame
    int remoteAddressPollMs = 50;   // a remote address whose camera is not listed yet
    // The volume of the recording folder (null: QStorageInfo).
    std::function<LocalRecordingStartCheck::Volume(const QString& folder)> recordingVolume;
    int faceSnapshotPollMs = 40;        // a face-masked snapshot looks for its frame this often
    int faceSnapshotDeadlineMs = 3000;  // and gives up when none arrived within this time
    // Called on the face pool's thread before a snapshot is computed (null: nothing).
    std::function<void()> faceSnapshotJobStarted;
};
