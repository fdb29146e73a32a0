#include "media/player/player_recorder.h"

#include "base/sys_log.h"
#include "media/avi/avi_write.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/player/recording_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

QString record_safe_name(const QString& baseName)
{
    QString name = baseName;
    for (QChar& c : name) {
        switch (c.unicode()) {
        case ':': case '/': case '\\': case '*': case '?': case '"': case '<': case '>': case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return name;
}

namespace {

int codec_of_fcc(const char* fcc)
{
    if (memcmp(fcc, "H264", 4) == 0)
        return VIDEO_CODEC_H264;
    if (memcmp(fcc, "H265", 4) == 0)
        return VIDEO_CODEC_H265;
    if (memcmp(fcc, "JPEG", 4) == 0)
        return VIDEO_CODEC_JPEG;
    if (memcmp(fcc, "MP4V", 4) == 0)
        return VIDEO_CODEC_MP4;
    return VIDEO_CODEC_NONE;
}

bool is_h26x_file(const avi_file_context* ctx)
{
    return (ctx->flags & AVI_FLAG_VIDEO) && (memcmp(ctx->v_fcc, "H264", 4) == 0 || memcmp(ctx->v_fcc, "H265", 4) == 0);
}

// H.264: a unit of the access unit is an IDR slice, SPS or PPS; H.265: VPS, SPS,
// PPS or an IRAP picture; MPEG-4 and JPEG: every frame. Every unit is looked at,
// not only the first: cameras often begin access units with a delimiter or SEI.
bool is_key_frame(int codec, const unsigned char* data, int len)
{
    if (codec == VIDEO_CODEC_MP4 || codec == VIDEO_CODEC_JPEG)
        return true;
    if (codec != VIDEO_CODEC_H264 && codec != VIDEO_CODEC_H265)
        return false;
    const uint8_t* p = data;
    const uint8_t* end = data + len;
    while (p < end) {
        int start_code = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &start_code, &unit_len);
        if (start_code > 0 && unit_len > start_code) {
            const uint8_t header = p[start_code];
            if (codec == VIDEO_CODEC_H264) {
                const int type = header & 0x1F;
                if (type == 5 || type == 7 || type == 8)
                    return true;
            } else {
                const int type = (header >> 1) & 0x3F;
                if ((type >= 16 && type <= 21) || type == 32 || type == 33 || type == 34)
                    return true;
            }
        }
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
    return false;
}

// Whether an H.264 or H.265 unit begins with a key picture or its parameter sets:
// its first NAL header only, so the receive thread does not scan the picture.
// Other codecs answer false (every MJPEG or MPEG-4 frame would wake the writer).
bool leads_with_key_picture(int codec, const unsigned char* data, int len)
{
    if ((codec != VIDEO_CODEC_H264 && codec != VIDEO_CODEC_H265) || data == nullptr || len < 5)
        return false;
    int header = -1;
    if (data[0] == 0 && data[1] == 0 && data[2] == 1)
        header = data[3];
    else if (data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        header = data[4];
    if (header < 0)
        return false;
    if (codec == VIDEO_CODEC_H264) {
        const int type = header & 0x1F;
        return type == 5 || type == 7 || type == 8;
    }
    const int type = (header >> 1) & 0x3F;
    return (type >= 16 && type <= 21) || type == 32 || type == 33 || type == 34;
}

uint64_t clamp_segment(uint64_t bytes)
{
    return std::min(bytes, RECORD_MAX_SEGMENT_BYTES);
}

// A file name that names no existing file or side index: two rotations within one
// millisecond must not open (and truncate) the file just written.
QString unused_path(const QString& path)
{
    auto taken = [](const QString& p) {
        return QFileInfo::exists(p) || QFileInfo::exists(p + QStringLiteral(".idx"));
    };
    if (!taken(path))
        return path;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > path.lastIndexOf(QLatin1Char('/')) ? path.left(dot) : path;
    const QString ext = dot > path.lastIndexOf(QLatin1Char('/')) ? path.mid(dot) : QString();
    for (int n = 1; n < 1000; n++) {
        const QString candidate = stem + QStringLiteral("-%1").arg(n) + ext;
        if (!taken(candidate))
            return candidate;
    }
    return path;
}

// Recording folders are made at the first write, not at start; one level only,
// so a folder on a disk that is not mounted stays missing and the open fails.
void make_folder_for_write(const QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkdir(folder);
}

QString record_file_path(const RecordingEnv& env, const QString& baseName)
{
    return unused_path(env.recordPath() + QStringLiteral("/") +
                       env.tempFile(record_safe_name(baseName), QStringLiteral(".avi")));
}

const char* fcc_of_codec(int codec)
{
    switch (codec) {
    case VIDEO_CODEC_H264: return "H264";
    case VIDEO_CODEC_MP4: return "MP4V";
    case VIDEO_CODEC_JPEG: return "JPEG";
    case VIDEO_CODEC_H265: return "H265";
    default: return nullptr;
    }
}

struct AudioTrack {
    int audio_codec;
    uint16_t wave_tag;
};

const AudioTrack kAudioTracks[] = {
    {AUDIO_CODEC_G711A, AVI_WAVE_ALAW}, {AUDIO_CODEC_G711U, AVI_WAVE_MULAW}, {AUDIO_CODEC_G726, AVI_WAVE_G726},
    {AUDIO_CODEC_AAC, AVI_WAVE_AAC},    {AUDIO_CODEC_G722, AVI_WAVE_G722},
};

} // namespace

PlayerRecorder::PlayerRecorder(Stream stream) : m_stream(std::move(stream)) {}

PlayerRecorder::~PlayerRecorder()
{
    shutdown();
}

bool PlayerRecorder::record(const QString& baseName)
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    return startLocked(baseName, false);
}

bool PlayerRecorder::recordLocal(const QString& baseName, const QString& cameraKey, const QString& displayName)
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    if (!m_state.recording.load()) {
        m_state.cameraKey = cameraKey;
        m_state.cameraName = displayName;
        startLocked(baseName, true);
    }
    return m_state.recording.load();
}

void PlayerRecorder::stop()
{
    m_writer.drain(); // what came before the stop belongs in the file
    std::lock_guard<std::mutex> lock(m_state.mutex);
    stopLocked();
}

void PlayerRecorder::shutdown()
{
    stop();
    m_writer.stop();
}

QString PlayerRecorder::baseName()
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    return m_baseName;
}

bool PlayerRecorder::pastLimits()
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    return switchDue();
}

void PlayerRecorder::stopLocked()
{
    m_state.recording.store(false);
    m_state.rotationDue = false;
    m_state.localHasVideo.store(false);
    m_state.local.store(false);
    m_state.paramSetsWritten = false;
    m_state.paramSets = h26x_param_sets{};
    if (m_state.avi != nullptr) {
        avi_file_context* file = m_state.avi;
        m_state.avi = nullptr;
        closeSegment(file);
    }
}

void PlayerRecorder::failLocked(const char* why)
{
    log_ios_print(LL_ERROR, "[RECORD] recording stopped: %s (%s)\n", why,
                  m_state.avi != nullptr ? m_state.avi->path : "no file");
    m_state.localFailed.store(true);
    stopLocked();
}

bool PlayerRecorder::startLocked(const QString& baseName, bool local)
{
    if (m_state.recording.load())
        return true;
    const RecordingEnv env = recording_env();
    const bool can_start = m_stream.canStart && m_stream.canStart();
    if (local) {
        if (!can_start)
            return false;
        m_state.local.store(true);
        m_state.localFailed.store(false);
        m_state.localHasVideo.store(false);
        const int size_kb = env.recordSizeKb();
        uint64_t size = size_kb > 0 ? std::max<uint64_t>(uint64_t(size_kb) * 1024ull, RECORD_LOCAL_MIN_SEGMENT_BYTES)
                                    : RECORD_DEFAULT_SEGMENT_BYTES;
        m_state.sizeLimitBytes = clamp_segment(size);
        const int seconds = env.recordTimeSeconds();
        m_state.durationLimitMs =
            seconds > 0 ? std::max<uint64_t>(uint64_t(seconds) * 1000ull, RECORD_LOCAL_MIN_SEGMENT_MS) : 0;
    } else {
        m_state.local.store(false);
        m_state.cameraKey.clear();
        m_state.cameraName.clear();
        m_state.localFailed.store(false);
        m_state.localHasVideo.store(false);
    }
    m_state.managedDirectory.clear();
    m_state.segmentPath.clear();
    m_state.plainLimitsRead = false; // a new recording reads the settings afresh

    if (local && env.fifoPolicy()) {
        const QString root = env.recordingRoot();
        make_folder_for_write(root);
        m_state.managedDirectory = env.managedDirectory(root, true);
        if (m_state.managedDirectory.isEmpty()) {
            log_ios_print(LL_ERROR, "[RECORD] the managed archive folder is not usable; not recording\n");
            m_state.local.store(false);
            return false;
        }
    }

    log_ios_print(LL_INFO, "[RECORD] record() called baseName='%s' recording=%d\n", baseName.toUtf8().constData(),
                  int(m_state.recording.load()));

    if (!can_start) {
        log_ios_print(LL_WARN, "[RECORD] Deferred: codec/config not ready\n");
        m_baseName = baseName;
        if (m_stream.defer)
            m_stream.defer();
        return true;
    }

    const QString path = record_file_path(env, baseName);
    m_baseName = baseName;
    if (!openSegment(path)) {
        log_ios_print(LL_ERROR, "%s, avi_write_open failed. %s\r\n", "startLocked",
                      (m_state.managedDirectory.isEmpty() ? path : m_state.segmentPath).toLocal8Bit().constData());
        m_state.local.store(false);
        return false;
    }
    log_ios_print(LL_INFO, "[RECORD] avi_write_open OK ctx=%p\n", static_cast<void*>(m_state.avi));

    // The set-up writes the stream's extra data through writeVideo, which fails a
    // local recording on a bad file: the file may be gone afterwards.
    const bool set_up = setUpFile();
    if (!set_up || m_state.avi == nullptr || (local && avi_file_failed(m_state.avi))) {
        log_ios_print(LL_WARN, "[RECORD] the file set-up failed\n");
        if (m_state.avi != nullptr) {
            avi_file_context* file = m_state.avi;
            m_state.avi = nullptr;
            closeSegment(file);
        }
        m_state.local.store(false);
        m_state.paramSetsWritten = false;
        m_state.paramSets = h26x_param_sets{};
        return false;
    }
    m_state.recording.store(true);
    return true;
}

bool PlayerRecorder::setUpFile()
{
    avi_file_context* file = m_state.avi;
    log_ios_print(LL_INFO, "[onRecord] ENTER pAviCtx=%p isRecording=%d\n", static_cast<void*>(file),
                  int(m_state.recording.load()));
    if (file == nullptr)
        return false;
    RecordStreamFormat format;
    if (!m_stream.format || !m_stream.format(format))
        return false;

    m_videoCodec.store(format.videoCodec, std::memory_order_relaxed);
    const char* fcc = fcc_of_codec(format.videoCodec);
    if (fcc != nullptr)
        avi_set_video_info(file, 0, 0, 0, fcc);
    std::vector<uint8_t>& extra = format.videoExtra;
    if (!extra.empty())
        avi_set_video_extra_info(file, extra.data(), int(extra.size()));

    for (const AudioTrack& track : kAudioTracks) {
        if (track.audio_codec != format.audioCodec)
            continue;
        avi_set_audio_info(file, format.audioChannels, format.audioSampleRate, track.wave_tag);
        if (track.wave_tag == AVI_WAVE_AAC && !format.audioConfig.empty())
            avi_set_audio_extra_info(file, format.audioConfig.data(), int(format.audioConfig.size()));
    }
    if (format.audioCodec == AUDIO_CODEC_OPUS)
        log_ios_print(LL_WARN, "[onRecord] Opus audio is not recorded; the recording keeps video only\n");

    log_ios_print(LL_INFO, "[onRecord] FINALIZE codec=%d extra=%d ctxf_video=%p\n", format.videoCodec,
                  int(extra.size()), (file->flags & AVI_FLAG_VIDEO) ? static_cast<void*>(file) : nullptr);
    avi_update_header(file);
    if (!extra.empty() && (file->flags & AVI_FLAG_VIDEO))
        writeVideo(extra.data(), int(extra.size()), 0);
    return true;
}

bool PlayerRecorder::openSegment(const QString& path)
{
    const RecordingEnv env = recording_env();
    m_state.segmentStartUtcMs = m_state.cameraKey.isEmpty() ? 0 : env.nowUtcMs();
    if (!m_state.managedDirectory.isEmpty()) {
        m_state.segmentPath = env.newSegment(m_state.managedDirectory);
        const QByteArray local8 = m_state.segmentPath.toLocal8Bit();
        m_state.avi = nullptr;
        if (!local8.isEmpty() && local8.size() <= 250) {
            m_state.avi = avi_write_open(local8.constData());
            if (m_state.avi != nullptr)
                m_state.avi->flags |= AVI_FLAG_MANAGED;
        }
    } else {
        make_folder_for_write(QFileInfo(path).absolutePath());
        m_state.avi = avi_write_open(path.toLocal8Bit().constData());
    }
    return m_state.avi != nullptr;
}

void PlayerRecorder::closeSegment(avi_file_context* file)
{
    if (file == nullptr)
        return;
    const RecordingEnv env = recording_env();
    const bool managed = (file->flags & AVI_FLAG_MANAGED) != 0;
    const bool healthy = !avi_file_failed(file);
    const bool has_video = file->i_frame_video >= 1;
    const bool no_chunks = file->i_idx == 0;
    const bool publishable = managed && healthy && has_video;

    bool catalogue = false;
    RecordedSegment record;
    if (!m_state.cameraKey.isEmpty() && healthy && has_video) {
        catalogue = true;
        record.path = managed ? m_state.segmentPath.left(m_state.segmentPath.size() - 5) + QStringLiteral(".avi")
                              : QString::fromLocal8Bit(file->path);
        record.camera = m_state.cameraKey;
        record.name = m_state.cameraName;
        avi_calc_fps(file);
        // The rate the file's header carries, in frames per 1000 s.
        const qint64 fps_milli = avi_video_rate_milli(file);
        // The record spans the file's timeline, where the parameter sets written
        // ahead of the first picture take their frame slots: the first picture,
        // which arrived at segmentStartUtcMs, sits that far into the file.
        record.startUtcMs = m_state.segmentStartUtcMs - qint64(file->i_chunk_video_lead) * 1000000 / fps_milli;
        record.durationMs = std::max<qint64>(1, qint64(file->i_chunk_video) * 1000000 / fps_milli);
        record.audio = file->i_audio_len > 0;
    }
    const QString written = QString::fromLocal8Bit(file->path);
    const bool was_local = m_state.local.load();

    const int finished = avi_write_close(file);
    if (finished != 0 && has_video && was_local)
        m_state.localFailed.store(true); // the segment stays marked unfinished

    // The closed file on disk: not empty and no longer marked unfinished.
    auto closed = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && info.size() > 0 && !QFileInfo::exists(path + QStringLiteral(".idx"));
    };
    if (publishable) {
        // The record goes first: it names the ".avi" and stays inert until the
        // rename, so a crash in between loses no finished recording from the
        // catalogue (the next start publishes a closed ".part").
        const bool indexed = catalogue && closed(m_state.segmentPath) && env.writeCatalog(record);
        const QString final_path =
            m_state.segmentPath.left(m_state.segmentPath.size() - 5) + QStringLiteral(".avi");
        // Published by someone else (start-up recovery in another process) counts as published.
        const bool published = env.publishSegment(m_state.segmentPath)
            || (QFileInfo::exists(final_path) && !QFileInfo::exists(m_state.segmentPath));
        if (!published) {
            log_ios_print(LL_ERROR, "[RECORD] publishing %s failed\n", m_state.segmentPath.toLocal8Bit().constData());
            m_state.localFailed.store(true);
            if (indexed)
                env.removeCatalog(final_path);
        }
    } else {
        if (finished == 0 && !has_video && (managed || no_chunks)) {
            // A finished managed segment without any picture, or any file without a
            // single chunk, is an empty file of our own: nothing would ever publish,
            // catalogue or reclaim it, so it goes now.
            QFile::remove(written);
        }
        if (catalogue && !managed && closed(record.path))
            env.writeCatalog(record);
    }
    m_state.segmentPath.clear();
}

void PlayerRecorder::feed(bool video, unsigned char* data, int len, unsigned int rtpTimestamp)
{
    if (!m_state.recording.load())
        return;
    // A segment's start is when its first picture arrived, not when the writer got
    // to it: a rotation or a slow disk between the two would put it late.
    const int64_t now = recording_env().nowUtcMs();
    const bool key = video && leads_with_key_picture(m_videoCodec.load(std::memory_order_relaxed), data, len);
    // The files' rates are measured from when the units arrived, not from when
    // their batch is written.
    if (m_writer.push(video, data, len, rtpTimestamp, video ? now : 0, key, avi_clock_ms()))
        return;
    // The disk is behind by the whole queue: fail the recording rather than lose units.
    std::lock_guard<std::mutex> lock(m_state.mutex);
    if (m_state.recording.load())
        failLocked("the write queue is full");
}

void PlayerRecorder::writeQueued(bool video, unsigned char* data, int len, unsigned int rtpTimestamp,
                                int64_t arrivalUtcMs, uint32_t arrivalClockMs)
{
    std::lock_guard<std::mutex> lock(m_state.mutex);
    if (!m_state.recording.load() || m_state.avi == nullptr)
        return;
    m_state.unitClockSet = true;
    m_state.unitClockMs = arrivalClockMs;
    if (video) {
        m_state.unitArrivalUtcMs = arrivalUtcMs;
        writeVideo(data, len, rtpTimestamp);
        m_state.unitArrivalUtcMs = 0;
    } else {
        writeAudio(data, len);
    }
    m_state.unitClockSet = false;
}

void PlayerRecorder::writeVideo(unsigned char* data, int len, unsigned int rtpTimestamp)
{
    if (data == nullptr || len <= 0 || m_state.avi == nullptr)
        return;
    // A due rotation waits for a key picture, so the new file starts with one and
    // the writer drops nothing while it waits for it.
    if (m_state.rotationDue && is_key_frame(codec_of_fcc(m_state.avi->v_fcc), data, len)) {
        switchFile();
        if (m_state.avi == nullptr)
            return;
    }
    avi_file_context* file = m_state.avi;
    if (is_h26x_file(file) && !m_state.paramSetsWritten) {
        const int codec = codec_of_fcc(file->v_fcc);
        if (avc_get_h26x_paramsets(data, len, codec, &m_state.paramSets) == 1) {
            const h26x_param_sets& ps = m_state.paramSets;
            avi_write_nalu(file, ps.vps, int(ps.vps_len), ps.sps, int(ps.sps_len), ps.pps, int(ps.pps_len));
            m_state.paramSetsWritten = true;
        }
    }
    if (avi_file_failed(file)) {
        failLocked("the file failed");
        return;
    }
    writeVideoUnit(data, len, rtpTimestamp);
    if (m_state.avi != nullptr)
        rotationCheck();
}

void PlayerRecorder::writeVideoUnit(unsigned char* data, int len, unsigned int rtpTimestamp)
{
    avi_file_context* file = m_state.avi;
    const int codec = codec_of_fcc(file->v_fcc);
    if ((codec == VIDEO_CODEC_H264 || codec == VIDEO_CODEC_H265) && len <= 4)
        return;
    if ((file->v_width == 0 || file->v_height == 0) && codec != VIDEO_CODEC_NONE) {
        int width = 0, height = 0;
        if (avc_parse_video_size(codec, data, len, &width, &height) == 1 && width > 0 && height > 0) {
            file->v_width = width;
            file->v_height = height;
            avi_update_header(file);
        }
    }
    const int key = is_key_frame(codec, data, len) ? 1 : 0;
    const uint32_t pictures_before = file->i_frame_video;
    file->unit_clock_set = m_state.unitClockSet ? 1 : 0;
    file->unit_clock_ms = m_state.unitClockMs;
    const int result = avi_write_video(file, data, len, rtpTimestamp, key);
    file->unit_clock_set = 0;
    if (result < 0 || avi_file_failed(file)) {
        failLocked("a video write failed");
        return;
    }
    // The file's time starts at its first picture (the writer drops what comes
    // before a key picture), so the record starts when that picture arrived, not
    // when the file was opened.
    if (pictures_before == 0 && file->i_frame_video >= 1 && !m_state.cameraKey.isEmpty())
        m_state.segmentStartUtcMs =
            m_state.unitArrivalUtcMs > 0 ? m_state.unitArrivalUtcMs : recording_env().nowUtcMs();
    if (m_state.local.load() && m_state.recording.load() && file->i_frame_video >= 1)
        m_state.localHasVideo.store(true);
}

void PlayerRecorder::writeAudio(unsigned char* data, int len)
{
    avi_file_context* file = m_state.avi;
    if (file == nullptr || data == nullptr || len <= 0 || !(file->flags & AVI_FLAG_AUDIO))
        return;
    // An ADTS header without data (or a lone 0xFF) is not a frame.
    if (file->a_fmt == AVI_WAVE_AAC && data[0] == 0xFF && (len == 1 || (len <= 7 && data[1] >= 0xF0)))
        return;
    file->unit_clock_set = m_state.unitClockSet ? 1 : 0;
    file->unit_clock_ms = m_state.unitClockMs;
    const int written = avi_write_audio(file, data, len);
    file->unit_clock_set = 0;
    if (written < 0 || avi_file_failed(file)) {
        failLocked("an audio write failed");
        return;
    }
    if (m_state.avi != nullptr)
        rotationCheck();
}

void PlayerRecorder::rotationCheck()
{
    if (m_state.rotationDue && avi_get_file_length(m_state.avi) <= RECORD_MAX_SEGMENT_BYTES)
        return;
    if (!switchDue())
        return;
    // H.264/H.265 wait for the next key picture; other codecs have one in every frame.
    if (is_h26x_file(m_state.avi) && avi_get_file_length(m_state.avi) <= RECORD_MAX_SEGMENT_BYTES)
        m_state.rotationDue = true;
    else
        switchFile();
}

bool PlayerRecorder::switchDue()
{
    avi_file_context* file = m_state.avi;
    if (file == nullptr)
        return false;
    const uint64_t length = avi_get_file_length(file);
    const uint64_t media_ms = avi_get_media_time(file);
    if (m_state.local.load())
        return length > m_state.sizeLimitBytes || (m_state.durationLimitMs != 0 && media_ms > m_state.durationLimitMs);
    // Plain recordings follow the settings as they are now, within the AVI limit,
    // read again once a second: a settings object per written frame (its files
    // looked up, a lock shared by every player) cost more than writing the frame.
    const RecordingEnv env = recording_env();
    const int64_t now = env.nowUtcMs();
    if (!m_state.plainLimitsRead || now < m_state.plainLimitsReadUtcMs ||
        now - m_state.plainLimitsReadUtcMs >= RECORD_PLAIN_LIMITS_REFRESH_MS) {
        m_state.plainSizeKb = env.recordSizeKb();
        m_state.plainSeconds = env.recordTimeSeconds();
        m_state.plainLimitsReadUtcMs = now;
        m_state.plainLimitsRead = true;
    }
    const int size_kb = m_state.plainSizeKb;
    const uint64_t size_limit =
        clamp_segment(size_kb > 0 ? uint64_t(size_kb) * 1024ull : RECORD_DEFAULT_SEGMENT_BYTES);
    const int seconds = m_state.plainSeconds;
    return length > size_limit || (seconds > 0 && media_ms > uint64_t(seconds) * 1000ull);
}

void PlayerRecorder::switchFile()
{
    const RecordingEnv env = recording_env();
    const QString path = record_file_path(env, m_baseName);
    const QString old_segment = m_state.segmentPath;
    const int64_t old_start = m_state.segmentStartUtcMs;
    avi_file_context* old_file = m_state.avi;

    if (!openSegment(path)) {
        m_state.segmentPath = old_segment;
        m_state.segmentStartUtcMs = old_start;
        m_state.avi = old_file;
        log_ios_print(LL_ERROR, "%s, avi_write_open failed. %s\r\n", "switchFile", path.toLocal8Bit().constData());
        if (m_state.local.load())
            failLocked("the next segment could not be opened");
        return; // a plain recording writes on into the old file
    }
    m_state.rotationDue = false;
    avi_file_context* new_file = m_state.avi;
    const QString new_segment = m_state.segmentPath;
    const int64_t new_start = m_state.segmentStartUtcMs;

    if (old_file->flags & AVI_FLAG_VIDEO) {
        avi_calc_fps(old_file);
        avi_set_video_info(new_file, 0, old_file->v_width, old_file->v_height, old_file->v_fcc);
        avi_set_video_rate_milli(new_file, old_file->fps_milli);
        avi_set_video_extra_info(new_file, old_file->v_extra, old_file->v_extra_len);
    }
    if (old_file->flags & AVI_FLAG_AUDIO) {
        avi_set_audio_info(new_file, old_file->a_chns, old_file->a_rate, old_file->a_fmt);
        avi_set_audio_extra_info(new_file, old_file->a_extra, old_file->a_extra_len);
    }

    m_state.segmentPath = old_segment;
    m_state.segmentStartUtcMs = old_start;
    closeSegment(old_file);
    m_state.segmentPath = new_segment;
    m_state.segmentStartUtcMs = new_start;
    m_state.avi = new_file;
    m_state.localHasVideo.store(false);
    avi_update_header(new_file);

    if (m_state.local.load() && m_state.localFailed.load()) {
        failLocked("the finished segment could not be published");
        return;
    }
    const h26x_param_sets& ps = m_state.paramSets;
    if (ps.vps_len > 0 || ps.sps_len > 0 || ps.pps_len > 0)
        avi_write_nalu(new_file, ps.vps, int(ps.vps_len), ps.sps, int(ps.sps_len), ps.pps, int(ps.pps_len));
}
