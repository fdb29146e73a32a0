// Clip export: copies a time range of one camera's finished AVI segments into one
// Matroska file without re-encoding. The clip starts at a key picture, its times
// start at 0, and consecutive segments are joined at key pictures. Everything is read
// and written through QFile (custom FFmpeg I/O); the clip is written to a temporary
// file beside the target and moved into place only when complete.
#pragma once

#include "archive/local_recording_catalog.h"

#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct AVFormatContext;
struct AVIOContext;

namespace LocalClipExport {

using LocalRecordingCatalog::Segment;

// Outcome codes of exportClip.
enum Status {
    Saved = 0,
    Cancelled = 1,
    InvalidRange = 2,
    SourceUnreadable = 3,
    FormatChanges = 4,
    NoKeyframe = 5,
    TargetUnavailable = 6,
    WriteFailed = 7,
};

struct Result {
    int status = InvalidRange;
    qint64 actualStartUtcMs = 0; // first frame of the clip (status 0 only)
    bool audio = false;          // an audio packet was written (status 0 only)
};

constexpr qint64 kLongestRangeMs = 21600000;
constexpr qint64 kJoinToleranceMs = 500;
constexpr qint64 kKeyframeWindowMs = 750;
constexpr qint64 kSeekLeadMs = 1000;
constexpr qint64 kReadPastMs = 2000;
constexpr int kIoBufferBytes = 65536;
inline const char* const kDefaultFileName = "Vextora-clip.mkv";

// Share of the range written so far (0..1), told from the export's thread.
using Progress = std::function<void(double share)>;

// The chain of camera's segments that covers [startMs, endMs] without a gap of more
// than 500 ms, or empty (also for an invalid or over-long range).
QList<Segment> select(QList<Segment> segments, const QString& camera, qint64 startMs, qint64 endMs);

// Writes the clip of chain over [startMs, endMs] to target. Never replaces an
// existing file; on any outcome but 0 nothing is left in the target's folder.
// A later segment joins at its first key picture at or after the previous record's
// end, or up to one frame slot before it (the arrival jitter of recorded starts);
// such a key picture is placed right after the previous segment's last picture, so
// the clip's times keep rising and no picture is repeated or left out.
Result exportClip(const QList<Segment>& chain, qint64 startMs, qint64 endMs, const QString& target,
                  std::atomic<bool>& cancel, const Progress& progress = {});

// The interrupt callback of every format context: 1 once *opaque (the cancel flag) is set.
int interrupt(void* opaque);

// FFmpeg I/O over a QFile that it does not own.
class FileIo {
public:
    FileIo(QFile& file, bool writable);
    ~FileIo();
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    AVIOContext* context() const { return context_; }

    static int readFile(void* opaque, uint8_t* buffer, int size);
    static int writeFile(void* opaque, uint8_t* buffer, int size);
    static int64_t seekFile(void* opaque, int64_t offset, int whence);

private:
    QFile& file_;
    AVIOContext* context_ = nullptr;
};

// One opened finished AVI segment.
class Input {
public:
    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool open(const QString& path, std::atomic<bool>& cancel);
    bool seek(qint64 ms) const;

    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;

private:
    void close();
    QFile file_;
    std::unique_ptr<FileIo> io_;
};

struct OutputDeleter {
    void operator()(AVFormatContext* context) const;
};

} // namespace LocalClipExport
