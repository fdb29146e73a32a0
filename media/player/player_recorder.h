// The recording state of a player (CVideoPlayer's recording members, kept in one
// object): the record mutex, the flags the tile reads without it, and the current
// AVI segment with its naming, limits and parameter sets.
#pragma once

#include "media/codec/avc_util.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

struct avi_file_context;

// The largest segment the recorder lets a file reach before it rotates: AVI sizes
// and offsets are 32-bit, and the last frame and the index still need room.
constexpr uint64_t RECORD_MAX_SEGMENT_BYTES = 0x7FFFFFFFull - 64ull * 1024ull * 1024ull;
// The default size limit (recordSize 0) and the local archive's minimums.
constexpr uint64_t RECORD_DEFAULT_SEGMENT_BYTES = 1024ull * 1024ull * 1024ull;
constexpr uint64_t RECORD_LOCAL_MIN_SEGMENT_BYTES = 1024ull * 1024ull;
constexpr uint64_t RECORD_LOCAL_MIN_SEGMENT_MS = 30ull * 1000ull;

struct PlayerRecordState {
    // Every recording operation and every write runs under it.
    std::mutex mutex;
    std::atomic<bool> recording{false};     // a file is being written
    std::atomic<bool> local{false};         // the running recording is a local archive recording
    std::atomic<bool> localHasVideo{false}; // the current segment holds a video frame
    std::atomic<bool> localFailed{false};   // stopped by a failed write, file or publication
    QString managedDirectory;               // FIFO archive folder, empty otherwise
    QString segmentPath;                    // ".part" path of the managed segment being written
    QString cameraKey;
    QString cameraName;
    int64_t segmentStartUtcMs = 0;          // arrival of the first picture; 0 without a camera key
    int64_t unitArrivalUtcMs = 0;           // arrival of the unit being written; 0 when written directly
    bool rotationDue = false;               // past a limit: rotate before the next key picture
    uint64_t sizeLimitBytes = 0;            // local recordings, fixed at start
    uint64_t durationLimitMs = 0;           // local recordings, 0 = none
    bool paramSetsWritten = false;
    h26x_param_sets paramSets{};
    avi_file_context* avi = nullptr;        // the current file
};

// The base name made safe for a file name: : / \ * ? " < > | become "_".
QString record_safe_name(const QString& baseName);
