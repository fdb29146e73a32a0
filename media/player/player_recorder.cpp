// CVideoPlayer's recording: plain and local archive recordings of the compressed
// stream into AVI segments, rotated by size and duration, managed ".part" segments
// published as ".avi" with their catalogue record. Runs under the record mutex on
// the tile's thread (start, stop) and the receive thread (writes).
#include "media/player/video_player.h"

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

} // namespace

bool CVideoPlayer::record(QString baseName)
{
    std::lock_guard<std::mutex> lock(m_record.mutex);
    return recordLocked(baseName, false);
}

bool CVideoPlayer::recordLocal(QString baseName, const QString& cameraKey, const QString& displayName)
{
    std::lock_guard<std::mutex> lock(m_record.mutex);
    if (!m_record.recording.load()) {
        m_record.cameraKey = cameraKey;
        m_record.cameraName = displayName;
        recordLocked(baseName, true);
    }
    return m_record.recording.load();
}

void CVideoPlayer::stopRecord()
{
    m_recordWriter.drain(); // what came before the stop belongs in the file
    std::lock_guard<std::mutex> lock(m_record.mutex);
    stopRecordLocked();
}

bool CVideoPlayer::isRecording()
{
    return m_record.recording.load();
}

bool CVideoPlayer::onRecord()
{
    return false;
}

void CVideoPlayer::stopRecordLocked()
{
    m_record.recording.store(false);
    m_record.rotationDue = false;
    m_record.localHasVideo.store(false);
    m_record.local.store(false);
    m_record.paramSetsWritten = false;
    m_record.paramSets = h26x_param_sets{};
    if (m_record.avi != nullptr) {
        avi_file_context* file = m_record.avi;
        m_record.avi = nullptr;
        closeRecordingSegment(file);
    }
}

void CVideoPlayer::failLocalRecordingLocked(const char* why)
{
    log_ios_print(LL_ERROR, "[RECORD] recording stopped: %s (%s)\n", why,
                  m_record.avi != nullptr ? m_record.avi->path : "no file");
    m_record.localFailed.store(true);
    stopRecordLocked();
}

bool CVideoPlayer::recordLocked(QString baseName, bool local)
{
    if (m_record.recording.load())
        return true;
    const RecordingEnv env = recording_env();
    if (local) {
        if (!canStartRecording())
            return false;
        m_record.local.store(true);
        m_record.localFailed.store(false);
        m_record.localHasVideo.store(false);
        const int size_kb = env.recordSizeKb();
        uint64_t size = size_kb > 0 ? std::max<uint64_t>(uint64_t(size_kb) * 1024ull, RECORD_LOCAL_MIN_SEGMENT_BYTES)
                                    : RECORD_DEFAULT_SEGMENT_BYTES;
        m_record.sizeLimitBytes = clamp_segment(size);
        const int seconds = env.recordTimeSeconds();
        m_record.durationLimitMs =
            seconds > 0 ? std::max<uint64_t>(uint64_t(seconds) * 1000ull, RECORD_LOCAL_MIN_SEGMENT_MS) : 0;
    } else {
        m_record.local.store(false);
        m_record.cameraKey.clear();
        m_record.cameraName.clear();
        m_record.localFailed.store(false);
        m_record.localHasVideo.store(false);
    }
    m_record.managedDirectory.clear();
    m_record.segmentPath.clear();

    if (local && env.fifoPolicy()) {
        const QString root = env.recordingRoot();
        make_folder_for_write(root);
        m_record.managedDirectory = env.managedDirectory(root, true);
        if (m_record.managedDirectory.isEmpty()) {
            log_ios_print(LL_ERROR, "[RECORD] the managed archive folder is not usable; not recording\n");
            m_record.local.store(false);
            return false;
        }
    }

    log_ios_print(LL_INFO, "[RECORD] record() called baseName='%s' recording=%d\n", baseName.toUtf8().constData(),
                  int(m_record.recording.load()));

    if (!canStartRecording()) {
        log_ios_print(LL_WARN, "[RECORD] Deferred: codec/config not ready\n");
        m_recordBaseName = baseName;
        deferRecording();
        return true;
    }

    const QString path = record_file_path(env, baseName);
    m_recordBaseName = baseName;
    if (!openRecordingSegment(path)) {
        log_ios_print(LL_ERROR, "%s, avi_write_open failed. %s\r\n", "recordLocked",
                      (m_record.managedDirectory.isEmpty() ? path : m_record.segmentPath).toLocal8Bit().constData());
        m_record.local.store(false);
        return false;
    }
    log_ios_print(LL_INFO, "[RECORD] avi_write_open OK ctx=%p\n", static_cast<void*>(m_record.avi));

    // onRecord writes the stream's extra data through recordVideo, which fails a
    // local recording on a bad file: the file may be gone afterwards.
    const bool set_up = onRecord();
    if (!set_up || m_record.avi == nullptr || (local && avi_file_failed(m_record.avi))) {
        log_ios_print(LL_WARN, "[RECORD] onRecord() returned FALSE\n");
        if (m_record.avi != nullptr) {
            avi_file_context* file = m_record.avi;
            m_record.avi = nullptr;
            closeRecordingSegment(file);
        }
        m_record.local.store(false);
        m_record.paramSetsWritten = false;
        m_record.paramSets = h26x_param_sets{};
        return false;
    }
    m_record.recording.store(true);
    return true;
}

bool CVideoPlayer::openRecordingSegment(const QString& path)
{
    const RecordingEnv env = recording_env();
    m_record.segmentStartUtcMs = m_record.cameraKey.isEmpty() ? 0 : env.nowUtcMs();
    if (!m_record.managedDirectory.isEmpty()) {
        m_record.segmentPath = env.newSegment(m_record.managedDirectory);
        const QByteArray local8 = m_record.segmentPath.toLocal8Bit();
        m_record.avi = nullptr;
        if (!local8.isEmpty() && local8.size() <= 250) {
            m_record.avi = avi_write_open(local8.constData());
            if (m_record.avi != nullptr)
                m_record.avi->flags |= AVI_FLAG_MANAGED;
        }
    } else {
        make_folder_for_write(QFileInfo(path).absolutePath());
        m_record.avi = avi_write_open(path.toLocal8Bit().constData());
    }
    return m_record.avi != nullptr;
}

void CVideoPlayer::closeRecordingSegment(avi_file_context* file)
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
    if (!m_record.cameraKey.isEmpty() && healthy && has_video) {
        catalogue = true;
        record.path = managed ? m_record.segmentPath.left(m_record.segmentPath.size() - 5) + QStringLiteral(".avi")
                              : QString::fromLocal8Bit(file->path);
        record.camera = m_record.cameraKey;
        record.name = m_record.cameraName;
        avi_calc_fps(file);
        // The rate the file's header carries, in frames per 1000 s.
        const qint64 fps_milli = avi_video_rate_milli(file);
        // The record spans the file's timeline, where the parameter sets written
        // ahead of the first picture take their frame slots: the first picture,
        // which arrived at segmentStartUtcMs, sits that far into the file.
        record.startUtcMs = m_record.segmentStartUtcMs - qint64(file->i_chunk_video_lead) * 1000000 / fps_milli;
        record.durationMs = std::max<qint64>(1, qint64(file->i_chunk_video) * 1000000 / fps_milli);
        record.audio = file->i_audio_len > 0;
    }
    const QString written = QString::fromLocal8Bit(file->path);
    const bool was_local = m_record.local.load();

    const int finished = avi_write_close(file);
    if (finished != 0 && has_video && was_local)
        m_record.localFailed.store(true); // the segment stays marked unfinished

    // The closed file on disk: not empty and no longer marked unfinished.
    auto closed = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && info.size() > 0 && !QFileInfo::exists(path + QStringLiteral(".idx"));
    };
    if (publishable) {
        // The record goes first: it names the ".avi" and stays inert until the
        // rename, so a crash in between loses no finished recording from the
        // catalogue (the next start publishes a closed ".part").
        const bool indexed = catalogue && closed(m_record.segmentPath) && env.writeCatalog(record);
        const QString final_path =
            m_record.segmentPath.left(m_record.segmentPath.size() - 5) + QStringLiteral(".avi");
        // Published by someone else (start-up recovery in another process) counts as published.
        const bool published = env.publishSegment(m_record.segmentPath)
            || (QFileInfo::exists(final_path) && !QFileInfo::exists(m_record.segmentPath));
        if (!published) {
            log_ios_print(LL_ERROR, "[RECORD] publishing %s failed\n", m_record.segmentPath.toLocal8Bit().constData());
            m_record.localFailed.store(true);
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
    m_record.segmentPath.clear();
}

void CVideoPlayer::recordIncoming(bool video, unsigned char* data, int len, unsigned int rtpTimestamp)
{
    if (!m_record.recording.load())
        return;
    // A segment's start is when its first picture arrived, not when the writer got
    // to it: a rotation or a slow disk between the two would put it late.
    const int64_t arrival = video ? recording_env().nowUtcMs() : 0;
    if (m_recordWriter.push(video, data, len, rtpTimestamp, arrival))
        return;
    // The disk is behind by the whole queue: fail the recording rather than lose units.
    std::lock_guard<std::mutex> lock(m_record.mutex);
    if (m_record.recording.load())
        failLocalRecordingLocked("the write queue is full");
}

void CVideoPlayer::recordQueued(bool video, unsigned char* data, int len, unsigned int rtpTimestamp,
                                int64_t arrivalUtcMs)
{
    std::lock_guard<std::mutex> lock(m_record.mutex);
    if (!m_record.recording.load() || m_record.avi == nullptr)
        return;
    if (video) {
        m_record.unitArrivalUtcMs = arrivalUtcMs;
        recordVideo(data, len, rtpTimestamp, 0);
        m_record.unitArrivalUtcMs = 0;
    } else {
        recordAudio(data, len, rtpTimestamp, 0);
    }
}

void CVideoPlayer::recordVideo(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short sequence)
{
    if (data == nullptr || len <= 0 || m_record.avi == nullptr)
        return;
    // A due rotation waits for a key picture, so the new file starts with one and
    // the writer drops nothing while it waits for it.
    if (m_record.rotationDue && is_key_frame(codec_of_fcc(m_record.avi->v_fcc), data, len)) {
        recordFileSwitch();
        if (m_record.avi == nullptr)
            return;
    }
    avi_file_context* file = m_record.avi;
    if (is_h26x_file(file) && !m_record.paramSetsWritten) {
        const int codec = codec_of_fcc(file->v_fcc);
        if (avc_get_h26x_paramsets(data, len, codec, &m_record.paramSets) == 1) {
            const h26x_param_sets& ps = m_record.paramSets;
            avi_write_nalu(file, ps.vps, int(ps.vps_len), ps.sps, int(ps.sps_len), ps.pps, int(ps.pps_len));
            m_record.paramSetsWritten = true;
        }
    }
    if (avi_file_failed(file)) {
        failLocalRecordingLocked("the file failed");
        return;
    }
    recordVideoEx(data, len, rtpTimestamp, sequence);
    if (m_record.avi != nullptr)
        recordRotationCheck();
}

void CVideoPlayer::recordVideoEx(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short)
{
    avi_file_context* file = m_record.avi;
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
    const int result = avi_write_video(file, data, len, rtpTimestamp, key);
    if (result < 0 || avi_file_failed(file)) {
        failLocalRecordingLocked("a video write failed");
        return;
    }
    // The file's time starts at its first picture (the writer drops what comes
    // before a key picture), so the record starts when that picture arrived, not
    // when the file was opened.
    if (pictures_before == 0 && file->i_frame_video >= 1 && !m_record.cameraKey.isEmpty())
        m_record.segmentStartUtcMs =
            m_record.unitArrivalUtcMs > 0 ? m_record.unitArrivalUtcMs : recording_env().nowUtcMs();
    if (m_record.local.load() && m_record.recording.load() && file->i_frame_video >= 1)
        m_record.localHasVideo.store(true);
}

void CVideoPlayer::recordAudio(unsigned char* data, int len, unsigned int, unsigned short)
{
    avi_file_context* file = m_record.avi;
    if (file == nullptr || data == nullptr || len <= 0 || !(file->flags & AVI_FLAG_AUDIO))
        return;
    // An ADTS header without data (or a lone 0xFF) is not a frame.
    if (file->a_fmt == AVI_WAVE_AAC && data[0] == 0xFF && (len == 1 || (len <= 7 && data[1] >= 0xF0)))
        return;
    if (avi_write_audio(file, data, len) < 0 || avi_file_failed(file)) {
        failLocalRecordingLocked("an audio write failed");
        return;
    }
    if (m_record.avi != nullptr)
        recordRotationCheck();
}

void CVideoPlayer::recordRotationCheck()
{
    if (m_record.rotationDue && avi_get_file_length(m_record.avi) <= RECORD_MAX_SEGMENT_BYTES)
        return;
    if (!recordSwitchCheck())
        return;
    // H.264/H.265 wait for the next key picture; other codecs have one in every frame.
    if (is_h26x_file(m_record.avi) && avi_get_file_length(m_record.avi) <= RECORD_MAX_SEGMENT_BYTES)
        m_record.rotationDue = true;
    else
        recordFileSwitch();
}

bool CVideoPlayer::recordSwitchCheck()
{
    avi_file_context* file = m_record.avi;
    if (file == nullptr)
        return false;
    const uint64_t length = avi_get_file_length(file);
    const uint64_t media_ms = avi_get_media_time(file);
    if (m_record.local.load())
        return length > m_record.sizeLimitBytes || (m_record.durationLimitMs != 0 && media_ms > m_record.durationLimitMs);
    // Plain recordings follow the settings as they are now, within the AVI limit.
    const RecordingEnv env = recording_env();
    const int size_kb = env.recordSizeKb();
    const uint64_t size_limit =
        clamp_segment(size_kb > 0 ? uint64_t(size_kb) * 1024ull : RECORD_DEFAULT_SEGMENT_BYTES);
    const int seconds = env.recordTimeSeconds();
    return length > size_limit || (seconds > 0 && media_ms > uint64_t(seconds) * 1000ull);
}

void CVideoPlayer::recordFileSwitch()
{
    const RecordingEnv env = recording_env();
    const QString path = record_file_path(env, m_recordBaseName);
    const QString old_segment = m_record.segmentPath;
    const int64_t old_start = m_record.segmentStartUtcMs;
    avi_file_context* old_file = m_record.avi;

    if (!openRecordingSegment(path)) {
        m_record.segmentPath = old_segment;
        m_record.segmentStartUtcMs = old_start;
        m_record.avi = old_file;
        log_ios_print(LL_ERROR, "%s, avi_write_open failed. %s\r\n", "recordFileSwitch", path.toLocal8Bit().constData());
        if (m_record.local.load())
            failLocalRecordingLocked("the next segment could not be opened");
        return; // a plain recording writes on into the old file
    }
    m_record.rotationDue = false;
    avi_file_context* new_file = m_record.avi;
    const QString new_segment = m_record.segmentPath;
    const int64_t new_start = m_record.segmentStartUtcMs;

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

    m_record.segmentPath = old_segment;
    m_record.segmentStartUtcMs = old_start;
    closeRecordingSegment(old_file);
    m_record.segmentPath = new_segment;
    m_record.segmentStartUtcMs = new_start;
    m_record.avi = new_file;
    m_record.localHasVideo.store(false);
    avi_update_header(new_file);

    if (m_record.local.load() && m_record.localFailed.load()) {
        failLocalRecordingLocked("the finished segment could not be published");
        return;
    }
    const h26x_param_sets& ps = m_record.paramSets;
    if (ps.vps_len > 0 || ps.sps_len > 0 || ps.pps_len > 0)
        avi_write_nalu(new_file, ps.vps, int(ps.vps_len), ps.sps, int(ps.sps_len), ps.pps, int(ps.pps_len));
}
