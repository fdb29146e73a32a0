// Clip export over FFmpeg: plan one key-picture cut per segment, then copy packets.
#include "archive/local_clip_export.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace LocalClipExport {

namespace {

// Planning and the clip's timestamps both use this time base, one tick per millisecond.
constexpr AVRational kMs {1, 1000};

bool plainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// An .idx file beside the recording marks it as unfinished. exists() follows links and is false
// for a dangling one, so isSymLink() is needed to catch that case.
bool finishedFile(const QString& path)
{
    const QFileInfo idx(path + ".idx");
    return plainFile(path) && !idx.exists() && !idx.isSymLink();
}

qint64 streamStartMs(const AVStream* stream)
{
    return stream->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(stream->start_time, stream->time_base, kMs);
}

// Owns params, so it must not be copied: two copies would free the same parameters. exportClip
// allocates params; set turns true once matchFormat has filled them from a segment.
struct Codec {
    AVCodecParameters* params = nullptr;
    ~Codec() { avcodec_parameters_free(&params); }
    bool set = false;
};

// The clip has one set of codec parameters per stream, so the extra data of all joined segments
// must agree byte for byte. The size test first keeps std::equal within both buffers.
bool sameExtra(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (a->extradata_size != b->extradata_size)
        return false;
    return a->extradata_size == 0 || std::equal(a->extradata, a->extradata + a->extradata_size, b->extradata);
}

// 0: adopted or matching; 3: cannot copy; 4: differs.
int matchFormat(Codec& clip, const AVCodecParameters* source, bool video)
{
    // The first segment that offers this stream sets the format, and later ones are compared with
    // it. For audio that need not be the first segment of the chain.
    if (!clip.set) {
        if (avcodec_parameters_copy(clip.params, source) < 0)
            return SourceUnreadable;
        clip.set = true;
        return Saved;
    }
    const AVCodecParameters* c = clip.params;
    if (c->codec_id != source->codec_id || !sameExtra(c, source))
        return FormatChanges;
    if (video && (c->width != source->width || c->height != source->height))
        return FormatChanges;
    if (!video && (c->sample_rate != source->sample_rate || c->ch_layout.nb_channels != source->ch_layout.nb_channels))
        return FormatChanges;
    return Saved;
}

// A key packet that holds a picture. The recorder writes parameter sets as chunks of
// their own before the first key picture, and the demuxer may flag them key; a cut
// there would start the clip on something that is not a picture.
bool keyPicture(const AVCodecParameters* codec, const AVPacket* pkt)
{
    if (!(pkt->flags & AV_PKT_FLAG_KEY))
        return false;
    const bool h264 = codec->codec_id == AV_CODEC_ID_H264;
    if (!h264 && codec->codec_id != AV_CODEC_ID_HEVC)
        return true;
    bool startCode = false;
    // The bound i + 3 keeps the byte after the start code 0 0 1 readable.
    for (int i = 0; i + 3 < pkt->size; ++i) {
        if (pkt->data[i] != 0 || pkt->data[i + 1] != 0 || pkt->data[i + 2] != 1)
            continue;
        startCode = true;
        const uint8_t header = pkt->data[i + 3];
        // The unit type is the low five bits in H.264 and the six bits above the lowest in HEVC.
        // H.264 header 0x65 gives 5, a slice; 0x67 gives 7, a parameter set, and the search goes
        // on.
        const int type = h264 ? header & 0x1F : (header >> 1) & 0x3F;
        if (h264 ? (type >= 1 && type <= 5) : type <= 31)
            return true; // a slice
        // Together with the loop's ++i this moves on to the header byte, past the start code.
        i += 2;
    }
    return !startCode; // not Annex B: trust the flag
}

// The packet's decoding (or presentation) time in ms from the video stream's start.
bool planTime(const Input& in, const AVPacket* pkt, qint64* ms)
{
    const AVStream* stream = in.format->streams[pkt->stream_index];
    // Decoding time comes first, so packets are compared in the order in which they are stored.
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE)
        return false;
    *ms = av_rescale_q(ts, stream->time_base, kMs) - streamStartMs(in.format->streams[in.videoIndex]);
    return true;
}

// One frame slot of the video stream in ms: the time a player gives each video chunk.
qint64 frameSlotMs(const AVStream* stream)
{
    AVRational rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 40;
    // A rate of 25/1 gives 40 ms and 30000/1001 gives 33. The upper bound stays below kSeekLeadMs,
    // so a seek that far ahead of m also lies before m - overlap.
    return std::clamp<qint64>(av_rescale(1000, rate.den, rate.num), 1, kSeekLeadMs - 1);
}

// Scans video packets for the cut: the last key picture at or before m (first
// segment) or the first one at or after m - overlap within the key-picture window
// (later ones).
bool scanCut(Input& in, bool first, qint64 m, qint64 overlap, std::atomic<bool>& cancel, qint64* cut)
{
    AVPacket* pkt = av_packet_alloc();
    if (pkt == nullptr)
        return false;
    bool found = false;
    // Reads on from wherever the caller placed the input, so the result depends on a preceding
    // seek.
    while (!cancel.load() && av_read_frame(in.format, pkt) >= 0) {
        qint64 t = 0;
        const bool video = pkt->stream_index == in.videoIndex && planTime(in, pkt, &t);
        // Must be worked out before the unref, which releases the packet's data.
        const bool key = video && keyPicture(in.format->streams[in.videoIndex]->codecpar, pkt);
        av_packet_unref(pkt);
        if (!video)
            continue;
        if (first) {
            // A range that starts where the recording starts has no key picture at or
            // before it: the recorder writes the parameter sets first. The first key
            // picture within the join window after the start is taken then.
            if (t > m && (found || t > m + kKeyframeWindowMs))
                break;
            // Each key picture up to m overwrites the last one: with m = 5000 and keys at 3000,
            // 4500 and 6000 the cut is 4500. With m = 0 and the first key at 80, 80 is taken.
            if (key && t >= 0 && (t <= m || !found)) {
                *cut = t;
                found = true;
                if (t > m)
                    break;
            }
        } else {
            // With m = 60000 and an overlap of 40, a key picture at 59960 is accepted and one at
            // 59950 is passed over.
            if (key && t >= m - overlap) {
                *cut = t;
                found = true;
                break;
            }
            if (t > m + kKeyframeWindowMs)
                break;
        }
    }
    av_packet_free(&pkt);
    return found;
}

// Input::open returns false for a set cancel flag as well as for a bad file; the flag tells the
// two apart.
int openStatus(const std::atomic<bool>& cancel)
{
    return cancel.load() ? Cancelled : SourceUnreadable;
}

// cuts and shifts run parallel to the chain, one entry per segment. A cut counts from the
// segment's video start, so startUtcMs must be added to get clock time.
struct Plan {
    Codec video;
    Codec audio;
    bool hasAudio = false;
    QList<qint64> cuts;
    // How far each segment's packets move later in the clip: a join whose key picture
    // lies a little before the previous record's end is placed right after it.
    QList<qint64> shifts;
};

// Runs through the whole chain before the target is touched, so a format change or a missing key
// picture ends the export with nothing written. Each segment's cut depends on the end and shift of
// the one before, hence the fixed order.
int planCuts(const QList<Segment>& chain, qint64 startMs, qint64 endMs, std::atomic<bool>& cancel, Plan& plan)
{
    qint64 previousEnd = 0;
    qint64 previousShift = 0;
    for (int i = 0; i < chain.size(); ++i) {
        const Segment& seg = chain[i];
        Input in;
        if (!in.open(seg.path, cancel))
            return openStatus(cancel);
        int status = matchFormat(plan.video, in.format->streams[in.videoIndex]->codecpar, true);
        if (status != Saved)
            return status;
        if (seg.audio && in.audioIndex >= 0) {
            status = matchFormat(plan.audio, in.format->streams[in.audioIndex]->codecpar, false);
            if (status != Saved)
                return status;
            plan.hasAudio = true;
        }
        const bool first = i == 0;
        // Negative when a segment begins after the previous one ended; m then becomes 0, the
        // segment's own start.
        const qint64 wanted = first ? startMs - seg.startUtcMs : previousEnd - seg.startUtcMs;
        const qint64 m = std::max<qint64>(wanted, 0);
        // A segment's start is the arrival time of its first picture, less the frame
        // slots of the parameter sets ahead of it; arrival jitter can put it up to a
        // frame slot before the previous record's end although no picture repeats.
        const qint64 overlap = first ? 0 : frameSlotMs(in.format->streams[in.videoIndex]);
        qint64 cut = 0;
        bool found = false;
        // Close to the start the file is simply read from its beginning. Further in, the seek aims
        // 1000 ms ahead of m so that the scan meets the key pictures around it.
        if (wanted <= kSeekLeadMs || in.seek(m - kSeekLeadMs))
            found = scanCut(in, first, m, overlap, cancel, &cut);
        // The seek may have failed or the scan after it found nothing, so a fresh input reads the
        // segment from its beginning before the join is given up.
        if (wanted > kSeekLeadMs && !found && !cancel.load()) {
            Input again;
            if (!again.open(seg.path, cancel))
                return openStatus(cancel);
            found = scanCut(again, first, m, overlap, cancel, &cut);
        }
        if (cancel.load())
            return Cancelled;
        const qint64 joinAt = seg.startUtcMs + cut;
        if (!found || joinAt >= endMs)
            return NoKeyframe;
        // Measured from the previous end, not from m: if that end is 10000 and this segment starts
        // at 10400 with its key picture at 400, the join at 10800 is past 10750 and is refused.
        if (!first && joinAt > previousEnd + kKeyframeWindowMs)
            return NoKeyframe;
        // The previous segment keeps every picture up to its end; this one follows it
        // without a repeated or a negative step.
        const qint64 shift = first ? 0 : std::max<qint64>(0, previousEnd + previousShift - joinAt);
        plan.cuts.append(cut);
        plan.shifts.append(shift);
        // The end is kept unshifted and the shift apart. With end 10000 and shift 0, a join at
        // 9970 is shifted by 30; if that segment ends at 20000, a next join at 20010 needs only
        // 20000 + 30 - 20010 = 20.
        previousEnd = seg.startUtcMs + seg.durationMs;
        previousShift = shift;
    }
    return Saved;
}

// Freeing the format context does not close its I/O context, which belongs to io.
struct Output {
    std::unique_ptr<AVFormatContext, OutputDeleter> format;
    std::unique_ptr<FileIo> io;
    int videoStream = -1;
    int audioStream = -1;
};

// Copies one segment's packets into the clip. Returns a status.
struct CopyState {
    // The clock time that becomes 0 in the clip. startMs and endMs serve only the progress share,
    // while audioWritten gathers over all segments.
    qint64 clipBase = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool audioWritten = false;
    const Progress* progress = nullptr;
};

// cut counts from the segment's video start, but limit is a clock time before the shift is added.
int copySegment(const Segment& seg, qint64 cut, qint64 shift, qint64 limit, Output& out, CopyState& state,
                std::atomic<bool>& cancel)
{
    Input in;
    if (!in.open(seg.path, cancel))
        return openStatus(cancel);
    // After a failed seek the segment is opened anew and read from its beginning; the packets
    // before the cut are then dropped one by one.
    if (cut > kSeekLeadMs && !in.seek(cut - kSeekLeadMs) && !in.open(seg.path, cancel))
        return openStatus(cancel);
    if (cancel.load())
        return Cancelled;
    AVPacket* pkt = av_packet_alloc();
    if (pkt == nullptr)
        return SourceUnreadable;
    const qint64 videoStartMs = streamStartMs(in.format->streams[in.videoIndex]);
    bool keyWritten = false;
    bool videoWritten = false;
    // One entry for video and one for audio. The lowest value lets the first packet of each pass
    // whatever its time.
    int64_t lastDts[2] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
    int status = Saved;
    int readResult = 0;
    while (!cancel.load()) {
        readResult = av_read_frame(in.format, pkt);
        if (readResult < 0)
            break;
        const bool video = pkt->stream_index == in.videoIndex;
        const bool audio = !video && pkt->stream_index == in.audioIndex && seg.audio && out.audioStream >= 0;
        // A packet with neither time cannot be placed in the clip. If only one is missing, the
        // other stands in for it below.
        if ((!video && !audio) || (pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE)) {
            av_packet_unref(pkt);
            continue;
        }
        const AVStream* source = in.format->streams[pkt->stream_index];
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pts;
        const qint64 p = av_rescale_q(pts, source->time_base, kMs) - videoStartMs;
        const qint64 d = av_rescale_q(dts, source->time_base, kMs) - videoStartMs;
        // Both times must reach the cut, so no packet gets a time below the segment's first
        // picture. The limit is exclusive and tests the presentation time.
        bool write = p >= cut && seg.startUtcMs + p < limit && d >= cut;
        if (write && video && !keyWritten && !keyPicture(source->codecpar, pkt))
            write = false; // parameter-set chunks and pictures before the first key picture
        if (write) {
            const int slot = video ? 0 : 1;
            // For a start of 1000000, d = 2500, a shift of 30 and a base of 1002000 the packet
            // lands at 530.
            const int64_t newDts = seg.startUtcMs + d + shift - state.clipBase;
            // Equal times pass; a step back within a stream ends the export.
            if (newDts < lastDts[slot]) {
                status = WriteFailed;
                av_packet_unref(pkt);
                break;
            }
            lastDts[slot] = newDts;
            const int target = video ? out.videoStream : out.audioStream;
            pkt->pts = seg.startUtcMs + p + shift - state.clipBase;
            pkt->dts = newDts;
            pkt->duration = av_rescale_q(pkt->duration, source->time_base, kMs);
            pkt->stream_index = target;
            pkt->pos = -1;
            if (video) {
                keyWritten = true;
                videoWritten = true;
            } else {
                state.audioWritten = true;
            }
            // The call takes over the packet's data and leaves pkt blank, so the code after it
            // uses p and d instead. The later unref then has nothing to release.
            if (av_interleaved_write_frame(out.format.get(), pkt) < 0) {
                status = WriteFailed;
                av_packet_unref(pkt);
                break;
            }
            if (*state.progress && state.endMs > state.startMs) {
                // For a range of 10000 to 20000, a packet at 12500 gives 0.25. The clip may begin
                // at a key picture before startMs, where the share would be negative without the
                // clamp.
                const double share = double(seg.startUtcMs + p - state.startMs) / double(state.endMs - state.startMs);
                (*state.progress)(std::clamp(share, 0.0, 1.0));
            }
        }
        av_packet_unref(pkt);
        // Audio and video are interleaved, so packets before the limit may still follow one beyond
        // it. Reading goes on for kReadPastMs to pick them up.
        if (seg.startUtcMs + d >= limit + kReadPastMs)
            break;
    }
    av_packet_free(&pkt);
    if (status != Saved)
        return status;
    if (cancel.load())
        return Cancelled;
    // End of file is a normal way out of the loop, other read errors are not. A segment that gave
    // no picture fails too, as it would leave a hole in the clip.
    if (!videoWritten || (readResult < 0 && readResult != AVERROR_EOF))
        return SourceUnreadable;
    return Saved;
}

int addStream(AVFormatContext* format, const AVCodecParameters* params)
{
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, params) < 0)
        return -1;
    // A tag taken over from AVI may not suit Matroska; 0 lets the muxer choose its own.
    stream->codecpar->codec_tag = 0;
    stream->time_base = kMs;
    return stream->index;
}

} // namespace

QList<Segment> select(QList<Segment> segments, const QString& camera, qint64 startMs, qint64 endMs)
{
    if (!(0 < startMs && startMs < endMs) || camera.isEmpty() || endMs - startMs > kLongestRangeMs)
        return {};
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        // At equal starts the longer segment comes first, so the shorter one ends at or before
        // cursor and is skipped.
        return a.startUtcMs != b.startUtcMs ? a.startUtcMs < b.startUtcMs : a.durationMs > b.durationMs;
    });
    qint64 cursor = startMs;
    QList<Segment> chain;
    for (const Segment& seg : segments) {
        const qint64 end = seg.startUtcMs + seg.durationMs;
        if (seg.camera != camera || seg.startUtcMs >= endMs || end <= cursor)
            continue;
        // Segments are sorted by start, so no later one can fill this gap. For a range from 10000,
        // 9000 to 15000 may be followed by a start at 15300 but not at 15600; the first segment
        // gets no tolerance.
        if (seg.startUtcMs > cursor + kJoinToleranceMs || (chain.isEmpty() && seg.startUtcMs > startMs))
            return {};
        chain.append(seg);
        cursor = end;
        if (cursor >= endMs)
            return chain;
    }
    // The segments ran out before endMs; a partly covered range yields no chain.
    return {};
}

Result exportClip(const QList<Segment>& chain, qint64 startMs, qint64 endMs, const QString& target,
                  std::atomic<bool>& cancel, const Progress& progress)
{
    Result result;
    // Returns the default status, InvalidRange.
    if (startMs >= endMs || chain.isEmpty() || endMs - startMs >= kLongestRangeMs + 1)
        return result;
    Plan plan;
    plan.video.params = avcodec_parameters_alloc();
    plan.audio.params = avcodec_parameters_alloc();
    if (plan.video.params == nullptr || plan.audio.params == nullptr) {
        result.status = SourceUnreadable;
        return result;
    }
    result.status = planCuts(chain, startMs, endMs, cancel, plan);
    if (result.status != Saved)
        return result;

    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    if (targetInfo.exists() || targetInfo.isSymLink() || !folder.exists()) {
        result.status = TargetUnavailable;
        return result;
    }
    // Placed in the target's folder so that the final rename stays on one file system. Until
    // auto-removal is switched off, each early return deletes it.
    QTemporaryFile temp(folder.filePath(QStringLiteral(".vxr-clip-XXXXXX")));
    if (!temp.open()) {
        result.status = TargetUnavailable;
        return result;
    }
    // Declared after temp and so destroyed before it: io refers to that file.
    Output out;
    out.io = std::make_unique<FileIo>(temp, true);
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, "matroska", nullptr);
    out.format.reset(raw);
    if (out.io->context() == nullptr || raw == nullptr) {
        result.status = TargetUnavailable;
        return result;
    }
    raw->pb = out.io->context();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback.callback = &interrupt;
    raw->interrupt_callback.opaque = &cancel;
    out.videoStream = addStream(raw, plan.video.params);
    if (plan.hasAudio)
        out.audioStream = addStream(raw, plan.audio.params);
    if (out.videoStream < 0 || (plan.hasAudio && out.audioStream < 0) || avformat_write_header(raw, nullptr) < 0) {
        result.status = cancel.load() ? Cancelled : WriteFailed;
        return result;
    }

    CopyState state;
    // The first picture gets time 0. It may lie before startMs, so this value is reported as the
    // actual start.
    state.clipBase = chain.first().startUtcMs + plan.cuts.first();
    state.startMs = startMs;
    state.endMs = endMs;
    state.progress = &progress;
    for (int i = 0; i < chain.size(); ++i) {
        const Segment& seg = chain[i];
        qint64 limit = endMs;
        if (i + 1 < chain.size()) {
            // The next segment's first picture, expressed in this segment's unshifted time. With a
            // join at 20010, a next shift of 20 and an own shift of 30 it is 20000.
            const qint64 nextPlaced = chain[i + 1].startUtcMs + plan.cuts[i + 1] + plan.shifts[i + 1] - plan.shifts[i];
            limit = std::min(seg.startUtcMs + seg.durationMs, nextPlaced);
        }
        result.status = copySegment(seg, plan.cuts[i], plan.shifts[i], limit, out, state, cancel);
        if (result.status != Saved)
            return result;
    }
    if (av_write_trailer(raw) < 0) {
        result.status = cancel.load() ? Cancelled : WriteFailed;
        return result;
    }
    avio_flush(raw->pb);
    // avio_flush returns nothing, so a failed write shows only in the context's error field. The
    // file's own buffer must be flushed as well.
    if (raw->pb->error < 0 || !temp.flush()) {
        result.status = WriteFailed;
        return result;
    }
    if (cancel.load()) {
        result.status = Cancelled;
        return result;
    }
    // All data has to be flushed by now, because FileIo frees its buffer without writing it out.
    out.format.reset();
    out.io.reset();
    temp.close();
    // QFile::rename never replaces a file that appeared since the check.
    if (!temp.rename(targetInfo.absoluteFilePath())) {
        result.status = TargetUnavailable;
        return result;
    }
    // Only after the rename: earlier, a failed rename would leave the temporary file behind; left
    // on, removal would delete the finished clip.
    temp.setAutoRemove(false);
    result.status = Saved;
    result.actualStartUtcMs = state.clipBase;
    result.audio = state.audioWritten;
    return result;
}

// FFmpeg polls this during blocking work and gives up on a nonzero result.
int interrupt(void* opaque)
{
    return opaque != nullptr && static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

FileIo::FileIo(QFile& file, bool writable) : file_(file)
{
    // FFmpeg may free or replace this buffer, so it must come from av_malloc. If either allocation
    // fails context_ stays null, which callers must check.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return;
    context_ = avio_alloc_context(buffer, kIoBufferBytes, writable ? 1 : 0, this, writable ? nullptr : &readFile,
                                  writable ? &writeFile : nullptr,
                                  &seekFile);
    if (context_ == nullptr)
        av_free(buffer);
}

FileIo::~FileIo()
{
    if (context_ != nullptr) {
        // Freed through the context, since FFmpeg may have replaced the buffer given at creation;
        // avio_context_free does not release it.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
}

int FileIo::readFile(void* opaque, uint8_t* buffer, int size)
{
    QFile& file = static_cast<FileIo*>(opaque)->file_;
    const qint64 n = file.read(reinterpret_cast<char*>(buffer), size);
    if (n > 0)
        return int(n);
    // FFmpeg expects AVERROR_EOF at the end of the data, not 0.
    return n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

int FileIo::writeFile(void* opaque, uint8_t* buffer, int size)
{
    QFile& file = static_cast<FileIo*>(opaque)->file_;
    // A short write counts as an error.
    return file.write(reinterpret_cast<const char*>(buffer), size) == size ? size : AVERROR(EIO);
}

int64_t FileIo::seekFile(void* opaque, int64_t offset, int whence)
{
    QFile& file = static_cast<FileIo*>(opaque)->file_;
    whence &= ~AVSEEK_FORCE;
    // A query for the size, which must not move the position.
    if (whence == AVSEEK_SIZE)
        return file.size();
    int64_t base = 0;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = file.pos();
    else if (whence == SEEK_END)
        base = file.size();
    else
        return AVERROR(EINVAL);
    // The sum is tested for overflow before it is formed. From the end of a 1000-byte file, an
    // offset of -1200 would give -200 and is refused.
    if (base < 0 || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
        return AVERROR(EINVAL);
    if (!file.seek(base + offset))
        return AVERROR(EIO);
    return base + offset;
}

Input::~Input()
{
    close();
}

void Input::close()
{
    // The demuxer goes first, then its I/O context, then the file that context reads. Resetting
    // the indexes lets open() use the object again.
    if (format != nullptr)
        avformat_close_input(&format);
    io_.reset();
    file_.close();
    videoIndex = -1;
    audioIndex = -1;
}

bool Input::open(const QString& path, std::atomic<bool>& cancel)
{
    close();
    // A failure from here on may leave parts open; the next open() or the destructor clears them.
    if (cancel.load() || !finishedFile(path))
        return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return false;
    io_ = std::make_unique<FileIo>(file_, false);
    AVFormatContext* context = avformat_alloc_context();
    if (io_->context() == nullptr || context == nullptr) {
        avformat_free_context(context);
        return false;
    }
    context->pb = io_->context();
    // No generated presentation times: AVI holds none, and the demuxer would derive
    // them from a guessed reorder delay, starting every clip a frame late. Packets
    // without one take their decoding time.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->interrupt_callback.callback = &interrupt;
    context->interrupt_callback.opaque = &cancel;
    const AVInputFormat* avi = av_find_input_format("avi");
    if (avi == nullptr || avformat_open_input(&context, nullptr, avi, nullptr) < 0)
        return false; // avformat_open_input frees the context on failure
    // Stored before the stream search, so that close() releases the context if that search fails.
    format = context;
    if (avformat_find_stream_info(format, nullptr) < 0)
        return false;
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Error codes become -1, which matches no packet's stream index.
    if (videoIndex < 0)
        videoIndex = -1;
    if (audioIndex < 0)
        audioIndex = -1;
    return videoIndex >= 0;
}

bool Input::seek(qint64 ms) const
{
    if (format == nullptr || videoIndex < 0)
        return false;
    const AVStream* stream = format->streams[videoIndex];
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // ms counts from the video's start, as the cuts do, so the stream's start is added back. The
    // backward flag asks for a key entry at or before that time.
    const int64_t ts = av_rescale_q(ms, kMs, stream->time_base) + start;
    return av_seek_frame(format, videoIndex, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

void OutputDeleter::operator()(AVFormatContext* context) const
{
    avformat_free_context(context);
}

} // namespace LocalClipExport
