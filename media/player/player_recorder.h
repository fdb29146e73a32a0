// PlayerRecorder: a player's recording as a sink. The player feeds it every
// compressed unit it receives; while a recording runs the recorder queues them for
// its writer thread, which writes plain and local archive recordings into AVI
// segments, rotated by size and duration, managed ".part" segments published as
// ".avi" with their catalogue record. Start and stop run on the tile's thread,
// feed on the receive thread; every file operation runs under the record mutex.
#pragma once

#include "media/codec/avc_util.h"
#include "media/player/record_writer.h"
#include "media/player/recording_env.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct avi_file_context;

// The largest segment the recorder lets a file reach before it rotates: AVI sizes
// and offsets are 32-bit, and the last frame and the index still need room.
constexpr uint64_t RECORD_MAX_SEGMENT_BYTES = 0x7FFFFFFFull - 64ull * 1024ull * 1024ull;
// The default size limit (recordSize 0) and the local archive's minimums.
constexpr uint64_t RECORD_DEFAULT_SEGMENT_BYTES = 1024ull * 1024ull * 1024ull;
constexpr uint64_t RECORD_LOCAL_MIN_SEGMENT_BYTES = 1024ull * 1024ull;
constexpr uint64_t RECORD_LOCAL_MIN_SEGMENT_MS = 30ull * 1000ull;
// How long a plain recording keeps the size and time limits it read from the settings.
constexpr int64_t RECORD_PLAIN_LIMITS_REFRESH_MS = 1000;

// The recording state: the record mutex, the flags the tile reads without it, and
// the current AVI segment with its naming, limits and parameter sets.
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
    bool unitClockSet = false;              // the unit being written came through the queue:
    uint32_t unitClockMs = 0;               // the file clock (avi_clock_ms) when it arrived
    bool rotationDue = false;               // past a limit: rotate before the next key picture
    uint64_t sizeLimitBytes = 0;            // local recordings, fixed at start
    uint64_t durationLimitMs = 0;           // local recordings, 0 = none
    bool plainLimitsRead = false;           // plain recordings: the limits below are set
    int64_t plainLimitsReadUtcMs = 0;       // when they were read
    int plainSizeKb = 0;                    // the "recordSize" and "recordTime" settings then
    int plainSeconds = 0;
    bool paramSetsWritten = false;
    h26x_param_sets paramSets{};
    avi_file_context* avi = nullptr;        // the current file
};

// The base name made safe for a file name: : / \ * ? " < > | become "_".
QString record_safe_name(const QString& baseName);

// What a stream tells the header of a new file.
struct RecordStreamFormat {
    int videoCodec = 0;               // VIDEO_CODEC_*; another: the file gets no video header
    std::vector<uint8_t> videoExtra;  // parameter sets, also written ahead of the first picture
    int audioCodec = 0;               // AUDIO_CODEC_*; one AVI cannot carry: video only
    int audioChannels = 0;
    int audioSampleRate = 0;
    std::vector<uint8_t> audioConfig; // AAC's decoder configuration
};

class PlayerRecorder {
public:
    // What the recorder asks of its player's stream.
    struct Stream {
        // The stream's configuration is known, so a file can be set up.
        std::function<bool()> canStart;
        // Describes the stream for a new file's header; false when it cannot now.
        std::function<bool(RecordStreamFormat& format)> format;
        // A plain recording asked for before the configuration arrived.
        std::function<void()> defer;
    };

    explicit PlayerRecorder(Stream stream);
    ~PlayerRecorder();
    PlayerRecorder(const PlayerRecorder&) = delete;
    PlayerRecorder& operator=(const PlayerRecorder&) = delete;

    // A plain recording named after baseName in the recording folder; true when it
    // runs or waits for the stream's configuration.
    bool record(const QString& baseName);
    // A local archive recording of a camera (key, display name): true only when it
    // runs afterwards.
    bool recordLocal(const QString& baseName, const QString& cameraKey, const QString& displayName);
    // Stops after writing what was fed before the call.
    void stop();
    // Stops, then ends the writer thread (the player closes).
    void shutdown();
    // Waits until what was fed before the call is written.
    void flush() { m_writer.drain(); }
    bool isRecording() const { return m_state.recording.load(); }
    bool isLocal() const { return m_state.local.load(); }
    // The local recording wrote video into its current segment.
    bool hasVideo() const { return m_state.localHasVideo.load(); }
    // The recording stopped on a failure; taking it clears it.
    bool failed() const { return m_state.localFailed.load(); }
    bool takeFailed() { return m_state.localFailed.exchange(false); }
    // The base name of the last recording asked for (a deferred one starts with it).
    QString baseName();

    // One unit the player received (receive thread); ignored unless recording.
    void feed(bool video, unsigned char* data, int len, unsigned int rtpTimestamp);

    // The file being written, or null; for checks of the file itself.
    avi_file_context* file() const { return m_state.avi; }
    // The current file is past its size or duration limit.
    bool pastLimits();

private:
    // ---- under the record mutex ----
    bool startLocked(const QString& baseName, bool local);
    // The stream's header set-up of a new file.
    bool setUpFile();
    bool openSegment(const QString& path);
    void closeSegment(avi_file_context* file);
    void writeVideo(unsigned char* data, int len, unsigned int rtpTimestamp);
    void writeVideoUnit(unsigned char* data, int len, unsigned int rtpTimestamp);
    void writeAudio(unsigned char* data, int len);
    void switchFile();
    bool switchDue();
    // After a write: past a limit, rotate now (every frame a key picture, or the
    // hard size cap) or mark the rotation due for the next key picture.
    void rotationCheck();
    void failLocked(const char* why);
    void stopLocked();
    // The writer thread's side of feed.
    void writeQueued(bool video, unsigned char* data, int len, unsigned int rtpTimestamp, int64_t arrivalUtcMs,
                     uint32_t arrivalClockMs);

    Stream m_stream;
    PlayerRecordState m_state;
    QString m_baseName;
    // The video codec of the file being written, for the receive thread's key check.
    std::atomic<int> m_videoCodec{0};
    // Writes what feed queues, in batches (see RecordWriterPacing), under m_state.mutex;
    // after m_state, so its thread ends before the state it writes goes. Its clock
    // is the recorder's, so the batches' age follows the recording's time.
    RecordWriter m_writer{[this](bool video, uint8_t* data, int len, uint32_t ts, int64_t arrival,
                                 uint32_t clock) { writeQueued(video, data, len, ts, arrival, clock); },
                          RecordWriterPacing{}, [] { return int64_t(recording_env().nowUtcMs()); }};
};
