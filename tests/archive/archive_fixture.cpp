// Segments for archive tests, encoded once per shape by the ffmpeg command and
// written through the AVI writer the recorder uses.
#include "tests/archive/archive_fixture.h"

#include "media/avi/avi_write.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vxtest {

namespace {

// Produces playable recordings without a camera. encoded() has the ffmpeg command make a raw
// stream for a shape, readVideo() cuts it into pictures and parameter sets, and the result stays
// cached for the process. writeSegment() then feeds those units and the audio chunks through the
// AVI writer and, once the file is closed, writes its index record. pictureTimeMs() states the
// resulting layout, which tests use to work out expected times. LocalZone is separate: it switches
// the process's time zone and puts it back.
struct Unit {
    QByteArray data;
    bool key = false;
};

// One cached shape. H.264 leaves vps empty, and MJPEG leaves all parameter sets and extra empty.
struct Encoded {
    std::vector<Unit> video;
    QByteArray vps, sps, pps; // each with its start code
    QByteArray extra;         // Annex B parameter sets, as the recorder stores them
    QByteArray audio;         // raw A-law bytes, or ADTS frames
};

QString cacheFolder()
{
    static const QString folder = [] {
        // The process id keeps test processes that run side by side from overwriting each other's
        // streams.
        QString path = QDir::tempPath() + QStringLiteral("/vx-archive-fixture-%1").arg(getpid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

bool runFfmpeg(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList {"-v", "error", "-y", "-nostdin"} + args);
    // False covers a program that could not be started as well as one still running after two
    // minutes; encoded() turns it into a test failure.
    if (!process.waitForFinished(120000))
        return false;
    if (process.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg: " << process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Splits Annex B data into units, each with its start code.
std::vector<QByteArray> nalUnits(const QByteArray& data)
{
    std::vector<int> starts;
    for (int i = 0; i + 3 <= data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // A zero before 00 00 01 belongs to a four-byte start code, so the unit begins one
            // byte earlier. In 00 00 00 01 67 00 00 01 68 the units start at 0 and 5. Bytes before
            // the first start code belong to no unit.
            starts.push_back(i > 0 && data[i - 1] == 0 ? i - 1 : i);
            // Together with the loop's own step this moves past the three bytes just matched.
            i += 2;
        }
    }
    std::vector<QByteArray> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int end = k + 1 < starts.size() ? starts[k + 1] : int(data.size());
        units.push_back(data.mid(starts[k], end - starts[k]));
    }
    return units;
}

int nalType(const QByteArray& unit, bool hevc)
{
    // The unit must begin with its start code, as nalUnits() returns it: a 1 in the third byte
    // means three bytes, otherwise four. The header byte follows.
    const int at = unit[2] == 1 ? 3 : 4;
    if (unit.size() <= at)
        return -1;
    const auto byte = uint8_t(unit[at]);
    // H.265 keeps the type in the six bits above the lowest, so 0x40 gives 32; H.264 uses the low
    // five bits, so 0x67 gives 7.
    return hevc ? (byte >> 1) & 0x3F : byte & 0x1F;
}

bool readVideo(const QString& path, const char* demuxer, bool h26x, bool hevc, Encoded& out)
{
    AVFormatContext* format = nullptr;
    // The demuxer is named because a raw stream has no container to identify it. A failed open
    // frees the context itself, so returning here leaks nothing.
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), av_find_input_format(demuxer), nullptr) < 0)
        return false;
    // From here on failures only clear ok, so that the packet and the context are still released
    // at the end.
    bool ok = avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1;
    if (ok && h26x) {
        const AVCodecParameters* par = format->streams[0]->codecpar;
        out.extra = QByteArray(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
        for (const QByteArray& unit : nalUnits(out.extra)) {
            const int type = nalType(unit, hevc);
            // 32, 33 and 34 are the H.265 VPS, SPS and PPS; 7 and 8 are the H.264 SPS and PPS.
            // H.264 has no VPS, and nalType() never returns -2, so that branch cannot match, not
            // even for the -1 of a unit without a header.
            if (type == (hevc ? 32 : -2))
                out.vps = unit;
            else if (type == (hevc ? 33 : 7))
                out.sps = unit;
            else if (type == (hevc ? 34 : 8))
                out.pps = unit;
        }
        ok = !out.sps.isEmpty() && !out.pps.isEmpty() && (!hevc || !out.vps.isEmpty());
    }
    AVPacket* pkt = av_packet_alloc();
    while (ok && av_read_frame(format, pkt) >= 0) {
        // The bytes are copied because the packet's buffer is released right after.
        out.video.push_back({QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size),
                             (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&format);
    return ok && !out.video.empty();
}

// Four flat bars across the picture: red, cyan, green, blue.
QString colourBarsSource(int width, int height)
{
    // Each bar is a quarter of the width, 80 pixels for 320, so the width should divide by 4 for
    // the bars to add up to it. The labels a to d feed hstack, and out0 is the name under which
    // the lavfi input takes its first output.
    const QString bar = QStringLiteral("color=c=%1:s=%2x%3:r=25[%4];");
    const char* colours[] = {"0xFF0000", "0x00FFFF", "0x00FF00", "0x0000FF"};
    QString graph;
    for (int i = 0; i < 4; ++i)
        graph += bar.arg(colours[i]).arg(width / 4).arg(height).arg(QChar('a' + i));
    return graph + QStringLiteral("[a][b][c][d]hstack=inputs=4[out0]");
}

QString colourKey(const SegmentSpec& spec)
{
    // The default picture adds nothing to the cache key. Bars in bt709 without tags give
    // "-bars-bt709-untagged", so variants that differ only in colour never share an entry.
    if (!spec.colourBars && spec.colourMatrix.isEmpty())
        return {};
    return QStringLiteral("-%1%2%3")
        .arg(spec.colourBars ? "bars" : "src", spec.colourMatrix.isEmpty() ? QString() : "-" + spec.colourMatrix,
             spec.colourTagged ? "" : "-untagged");
}

// Encodes a shape once per test process.
const Encoded* encoded(const SegmentSpec& spec)
{
    static std::mutex mutex;
    static std::map<QString, Encoded> cache;
    // Holds what changes the encoded bytes, and also names the files on disk. Camera, start time
    // and index are left out, so segments differing only in those share one encoding.
    const QString key = QStringLiteral("%1-%2x%3-%4-%5-%6%7")
                            .arg(spec.codec)
                            .arg(spec.width)
                            .arg(spec.height)
                            .arg(spec.frames)
                            .arg(spec.gopFrames)
                            .arg(spec.audio)
                            .arg(colourKey(spec));
    // Held during the whole encoding, so a second caller wanting the same shape waits and then
    // finds it in the cache.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(key);
    if (found != cache.end())
        return &found->second;
    const QString base = cacheFolder() + "/" + key;
    const QString source = spec.colourBars ? colourBarsSource(spec.width, spec.height)
                                           : QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(spec.width).arg(spec.height);
    const QString frames = QString::number(spec.frames);
    const QString gop = QString::number(spec.gopFrames);
    Encoded result;
    // Stays false for a codec that none of the branches knows, which ends in the failure below.
    bool ok = false;
    if (spec.codec == "h264") {
        QStringList colour;
        // The filter converts the pixels, while the options below only label the stream. Leaving
        // out the label gives pictures in a known matrix that the stream does not name.
        if (!spec.colourMatrix.isEmpty())
            colour << "-vf" << QStringLiteral("scale=out_color_matrix=%1:out_range=tv").arg(spec.colourMatrix);
        if (!spec.colourMatrix.isEmpty() && spec.colourTagged)
            colour << "-colorspace" << spec.colourMatrix << "-color_range" << "tv";
        // No B-frames keeps file order equal to display order. Equal key intervals and no
        // scene-cut detection put key pictures at exactly every gopFrames, which the expected
        // start times in tests depend on.
        ok = runFfmpeg(QStringList {"-f", "lavfi", "-i", source, "-frames:v", frames} + colour +
                       QStringList {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", gop, "-keyint_min",
                                    gop, "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-f", "h264", base + ".h264"}) &&
             readVideo(base + ".h264", "h264", true, false, result);
    } else if (spec.codec == "hevc") {
        ok = runFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", frames, "-c:v", "libx265", "-preset", "ultrafast",
                        "-x265-params", QStringLiteral("log-level=error:bframes=0:keyint=%1:min-keyint=%1:scenecut=0").arg(gop),
                        "-pix_fmt", "yuv420p", "-f", "hevc", base + ".hevc"}) &&
             readVideo(base + ".hevc", "hevc", true, true, result);
    } else if (spec.codec == "mjpeg") {
        ok = runFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", frames, "-c:v", "mjpeg", "-q:v", "5",
                        "-pix_fmt", "yuvj420p", "-f", "mjpeg", base + ".mjpeg"}) &&
             readVideo(base + ".mjpeg", "mjpeg", false, false, result);
        // Every JPEG picture decodes on its own, so all are marked as key pictures whatever the
        // demuxer reported.
        for (Unit& unit : result.video)
            unit.key = true;
    }
    // One second more than the video, 11 s for 250 pictures, so that the audio does not run out
    // before the last picture.
    const QString seconds = QString::number(spec.frames / 25.0 + 1.0);
    if (ok && spec.audio == "pcma") {
        ok = runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", seconds, "-ac", "1",
                        "-c:a", "pcm_alaw", "-f", "alaw", base + ".alaw"});
        result.audio = readAll(base + ".alaw");
    } else if (ok && spec.audio == "aac") {
        ok = runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000", "-t", seconds, "-ac", "1",
                        "-c:a", "aac", "-b:a", "32k", "-f", "adts", base + ".aac"});
        result.audio = readAll(base + ".aac");
    }
    if (!ok) {
        ADD_FAILURE() << "could not encode " << key.toStdString();
        return nullptr;
    }
    // Map entries do not move when others are added, so the returned pointer stays valid. A failed
    // shape is not stored, and the next call tries again.
    return &cache.emplace(key, std::move(result)).first->second;
}

// Next audio chunk: 20 ms of A-law, or one ADTS frame (1024 samples at 16 kHz, 64 ms).
QByteArray nextAudio(const Encoded& enc, const QString& audio, int& offset, qint64& audioMs)
{
    if (audio == "pcma") {
        // A-law at 8000 Hz takes one byte per sample, so 20 ms are 160 bytes. A shorter rest is
        // dropped.
        if (offset + 160 > enc.audio.size())
            return {};
        const QByteArray chunk = enc.audio.mid(offset, 160);
        offset += 160;
        audioMs += 20;
        return chunk;
    }
    if (offset + 7 > enc.audio.size())
        return {};
    const auto* b = reinterpret_cast<const uint8_t*>(enc.audio.constData()) + offset;
    // The ADTS frame length has 13 bits spread over three bytes and includes the header: low bits
    // 0 in b[3], 0x20 in b[4] and 0x5F in b[5] give 256 + 2 = 258.
    const int length = ((b[3] & 0x03) << 11) | (b[4] << 3) | (b[5] >> 5);
    // A length below the 7-byte header or past the end of the data ends the audio, leaving offset
    // and audioMs as they were.
    if (length < 7 || offset + length > enc.audio.size())
        return {};
    const QByteArray chunk = enc.audio.mid(offset, length);
    offset += length;
    audioMs += 64;
    return chunk;
}

} // namespace

qint64 pictureTimeMs(const QString& codec, int k)
{
    // Each parameter-set chunk takes a 40 ms slot, so picture 0 lies at 80 ms in H.264, 120 ms in
    // H.265 and 0 in MJPEG; picture 50 in H.264 lies at 2080 ms.
    const int parameterChunks = codec == "h264" ? 2 : codec == "hevc" ? 3 : 0;
    return qint64(parameterChunks + k) * 40;
}

QString cameraKey(char digit)
{
    return QString(64, QChar(digit));
}

LocalRecordingCatalog::Segment writeSegment(const SegmentSpec& spec)
{
    const Encoded* enc = encoded(spec);
    if (enc == nullptr)
        return {};
    QDir().mkpath(spec.folder);
    // UTC, 17 digits: 10:00 on 2026-03-29 gives 20260329100000000. The random 32-digit part after
    // it keeps segments with the same start apart.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(spec.startUtcMs, Qt::UTC).toString("yyyyMMddHHmmsszzz");
    const QString path = QDir(spec.folder).absoluteFilePath(
        QStringLiteral("vxr-live-%1-%2.avi").arg(stamp, QUuid::createUuid().toString(QUuid::Id128)));
    avi_file_context* avi = avi_write_open(path.toLocal8Bit().constData());
    if (avi == nullptr) {
        ADD_FAILURE() << "avi_write_open " << path.toStdString();
        return {};
    }
    const char* fcc = spec.codec == "h264" ? "H264" : spec.codec == "hevc" ? "H265" : "JPEG";
    avi_set_video_info(avi, 25, spec.width, spec.height, fcc);
    if (!enc->extra.isEmpty())
        avi_set_video_extra_info(avi, reinterpret_cast<const uint8_t*>(enc->extra.constData()), int(enc->extra.size()));
    if (spec.audio == "pcma") {
        avi_set_audio_info(avi, 1, 8000, AVI_WAVE_ALAW);
    } else if (spec.audio == "aac") {
        avi_set_audio_info(avi, 1, 16000, AVI_WAVE_AAC);
        // The bits read 00010, 1000, 0001: object type 2, frequency index 8, one channel. They
        // must agree with the rate and channel count set above.
        const uint8_t config[2] = {0x14, 0x08}; // AAC-LC, 16 kHz, mono
        avi_set_audio_extra_info(avi, config, 2);
    }
    avi_update_header(avi);
    auto bytes = [](const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); };
    // These chunks fill the slots that pictureTimeMs() counts before the first picture. For H.264
    // the VPS is passed with length 0.
    if (spec.codec != "mjpeg")
        avi_write_nalu(avi, bytes(enc->vps), int(enc->vps.size()), bytes(enc->sps), int(enc->sps.size()),
                       bytes(enc->pps), int(enc->pps.size()));
    int audioOffset = 0;
    qint64 audioMs = 0;
    // The encoder's output may hold fewer pictures than asked for; the record's duration follows
    // what is really written.
    const int pictures = std::min<int>(spec.frames, int(enc->video.size()));
    for (int k = 0; k < pictures; ++k) {
        const Unit& unit = enc->video[size_t(k)];
        avi_write_video(avi, bytes(unit.data), int(unit.data.size()), uint32_t(k * 3600), unit.key ? 1 : 0);
        // Audio is topped up to the end of the picture just written. A-law gets two chunks per
        // picture; AAC, at 64 ms a frame, gets one after pictures 0 and 1, none after 2 and one
        // after 3.
        while (!spec.audio.isEmpty() && audioMs < qint64(k + 1) * 40) {
            const QByteArray chunk = nextAudio(*enc, spec.audio, audioOffset, audioMs);
            if (chunk.isEmpty())
                break;
            avi_write_audio(avi, bytes(chunk), int(chunk.size()));
        }
    }
    // The index is written only after a successful close, so a broken file never gets one.
    if (avi_write_close(avi) != 0) {
        ADD_FAILURE() << "avi_write_close " << path.toStdString();
        return {};
    }
    LocalRecordingCatalog::Segment segment;
    segment.path = path;
    segment.camera = spec.camera;
    segment.name = spec.name;
    segment.startUtcMs = spec.startUtcMs;
    // The parameter-set slots count too: 250 H.264 pictures give 252 × 40 = 10080 ms.
    segment.durationMs = pictureTimeMs(spec.codec, pictures);
    if (spec.pictureRecord) {
        // For 250 H.264 pictures this moves the start 80 ms later and shortens the duration to
        // 10000 ms; the file stays the same.
        segment.startUtcMs = spec.startUtcMs + pictureTimeMs(spec.codec, 0);
        segment.durationMs = qint64(pictures) * 40;
    }
    segment.audio = !spec.audio.isEmpty();
    if (spec.index && !LocalRecordingCatalog::write(segment))
        ADD_FAILURE() << "index of " << path.toStdString();
    return segment;
}

LocalZone::LocalZone(const char* zone)
{
    const char* old = getenv("TZ");
    // Remembers whether TZ existed at all, because an empty TZ and a missing one mean different
    // zones. The value is copied since setenv may invalidate the pointer.
    had_ = old != nullptr;
    previous_ = had_ ? QByteArray(old) : QByteArray();
    setenv("TZ", zone, 1);
    tzset();
}

LocalZone::~LocalZone()
{
    if (had_)
        setenv("TZ", previous_.constData(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored zone; changing the variable alone is not enough.
    tzset();
}

} // namespace vxtest
