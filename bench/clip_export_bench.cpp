// Clip export beside ffmpeg: minutes 2-8 of a 10-minute 1080p25 H.264 recording
// (written by the recorder's AVI writer) exported by exportClip and by
// "ffmpeg -c copy" on the same file, runs alternating with the cache warm; and the
// day scan over 20,000 indexed segments beside find + cat of their index files.
// Not a test: it prints the medians, their ratios and the goals.
#include "archive/local_archive_day_scan.h"
#include "archive/local_clip_export.h"
#include "archive/local_recording_catalog.h"
#include "bench/bench_h264_stream.h"
#include "bench/bench_process.h"
#include "media/avi/avi_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Highest allowed ratio of our median time to the reference's. Going over it only prints MISSED;
// the exit status stays 0.
constexpr double kExportGoal = 1.2;
constexpr double kScanGoal = 1.5;
constexpr int kRuns = 5;
const QString kCamera(64, QChar('c'));
// In milliseconds, so segment lengths and export bounds are added to it directly.
constexpr qint64 kStart = 1774778400000;

// A steady clock does not jump when the system time is set; only differences between two readings
// mean anything.
double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The parameter sets of the first access unit, each with its start code.
void parameterSets(const std::vector<uint8_t>& unit, std::vector<uint8_t>& sps, std::vector<uint8_t>& pps)
{
    std::vector<size_t> starts;
    // Stopping at i + 3 < size guarantees that the NAL header byte after a start code exists. A
    // zero just before the three-byte code is taken as part of a four-byte one, so it is not left
    // at the end of the previous NAL.
    for (size_t i = 0; i + 3 < unit.size(); ++i)
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1)
            starts.push_back(i > 0 && unit[i - 1] == 0 ? i - 1 : i);
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : unit.size();
        // For 00 00 00 01 67 the start is 0, the byte at 2 is 0, so the header is at 4 and 0x67 &
        // 0x1F gives 7, an SPS; type 8 is a PPS.
        const size_t header = unit[starts[k] + 2] == 1 ? starts[k] + 3 : starts[k] + 4;
        const int type = unit[header] & 0x1F;
        std::vector<uint8_t> nal(unit.begin() + long(starts[k]), unit.begin() + long(end));
        if (type == 7)
            sps = nal;
        else if (type == 8)
            pps = nal;
    }
}

// Returns the file's path, or an empty string when opening or closing the AVI fails. Needs at
// least one access unit, since the parameter sets come from the first.
QString writeRecording(const QString& folder, const std::vector<std::vector<uint8_t>>& units)
{
    const QString path = folder + "/vxr-live-20260329100000000-0123456789abcdef0123456789abcdef.avi";
    avi_file_context* avi = avi_write_open(path.toLocal8Bit().constData());
    if (avi == nullptr)
        return {};
    std::vector<uint8_t> sps, pps;
    parameterSets(units.front(), sps, pps);
    std::vector<uint8_t> extra = sps;
    extra.insert(extra.end(), pps.begin(), pps.end());
    avi_set_video_info(avi, 25, 1920, 1080, "H264");
    avi_set_video_extra_info(avi, extra.data(), int(extra.size()));
    avi_update_header(avi);
    avi_write_nalu(avi, nullptr, 0, sps.data(), int(sps.size()), pps.data(), int(pps.size()));
    for (size_t k = 0; k < units.size(); ++k) {
        // The key flag follows the position, not the data: units 0, 50, 100 and so on, one every 2
        // s at 25 pictures a second.
        const bool key = k % 50 == 0;
        // 3600 ticks per picture at 25 a second make a 90 kHz clock.
        avi_write_video(avi, units[k].data(), int(units[k].size()), uint32_t(k * 3600), key ? 1 : 0);
    }
    if (avi_write_close(avi) != 0)
        return {};
    // Each unit lasts 40 ms, so 15,000 units give 600,000 ms, ten minutes. The entry is written
    // only after the file closed without error.
    LocalRecordingCatalog::Segment s {path, kCamera, "Bench", kStart, qint64(units.size()) * 40, false};
    LocalRecordingCatalog::write(s);
    return path;
}

void exportBench(const QString& folder)
{
    const std::string stream = bench_prepare_1080p_stream(600);
    if (stream.empty()) {
        printf("clip export: could not encode the stream\n");
        return;
    }
    const auto units = bench_read_access_units(stream);
    const QString avi = writeRecording(folder, units);
    if (avi.isEmpty()) {
        printf("clip export: could not write the recording\n");
        return;
    }
    // Must match the entry writeRecording put in the catalog, which hands back only the path.
    const LocalRecordingCatalog::Segment segment {avi, kCamera, "Bench", kStart, qint64(units.size()) * 40, false};
    std::vector<double> ours, theirs;
    for (int run = -1; run < kRuns; ++run) { // run -1 warms the cache
        const QString clip = folder + "/ours.mkv";
        const QString reference = folder + "/ffmpeg.mkv";
        // Both outputs go first, so each run creates its file anew instead of replacing an old
        // one.
        QFile::remove(clip);
        QFile::remove(reference);
        std::atomic<bool> cancel {false};
        double t = now_s();
        // The bounds are absolute times: 120,000 and 480,000 ms after the recording's start, the
        // same span as ffmpeg's -ss 120 and -to 480.
        const auto result = LocalClipExport::exportClip({segment}, kStart + 120000, kStart + 480000, clip, cancel);
        const double a = now_s() - t;
        t = now_s();
        // The measured time includes starting ffmpeg and waiting for its exit, while exportClip
        // runs inside this process.
        const int rc = bench_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "120", "-to", "480", "-i",
                                  avi.toStdString(), "-c", "copy", reference.toStdString()});
        const double b = now_s() - t;
        if (result.status != 0 || rc != 0) {
            printf("clip export: status %d, ffmpeg exit %d\n", result.status, rc);
            return;
        }
        if (run >= 0) {
            ours.push_back(a);
            theirs.push_back(b);
        }
    }
    // A ratio of the two medians, each the third of five sorted times: 0.22 s over 0.20 s gives
    // 1.10, which meets the goal.
    const double ratio = bench_median(ours) / bench_median(theirs);
    bench_print_ratio("clip export over ffmpeg -c copy", ratio, kExportGoal);
    printf("clip export (6 min of 1080p25): exportClip %.3f s, ffmpeg -c copy %.3f s, ratio %.2f (goal <= %.1f) %s\n",
           bench_median(ours), bench_median(theirs), ratio, kExportGoal, ratio <= kExportGoal ? "met" : "MISSED");
}

void scanBench(const QString& folder)
{
    // A subfolder of its own keeps the recording left by exportBench out of the scanned folder and
    // the count.
    const QString managed = folder + "/scan";
    QDir().mkpath(managed);
    for (int i = 0; i < 20000; ++i) {
        // The counter appears twice, as seven decimal digits and as 32 hex digits, so no two names
        // are equal: 255 gives 0000255 and a tail ending in 00ff.
        const QString path = QStringLiteral("%1/vxr-live-2026032910%2-%3.avi")
                                 .arg(managed)
                                 .arg(i, 7, 10, QChar('0'))
                                 .arg(QString::number(i, 16).rightJustified(32, '0'));
        QFile media(path);
        media.open(QIODevice::WriteOnly);
        media.write("RIFF");
        media.close();
        // Segments of 4 s follow each other without gaps; the last ends 80,000,000 ms after
        // kStart, about 22.2 hours.
        LocalRecordingCatalog::write({path, kCamera, "Bench", kStart + qint64(i) * 4000, 4000, false});
    }
    std::vector<double> ours, theirs;
    for (int run = -1; run < kRuns; ++run) {
        std::atomic<bool> cancel {false};
        double t = now_s();
        // The window runs from one hour before kStart to 24 hours after it, so all 20,000 segments
        // lie inside and a full count is expected.
        const auto found = LocalArchiveDayScan::scan({managed}, kStart - 3600000, kStart + 86400000, cancel);
        const double a = now_s() - t;
        t = now_s();
        // A shell is needed for the redirection. The "+" passes many files to each cat, so the
        // reference mostly pays for reading the index files, not for starting processes.
        const int rc = bench_run({"sh", "-c", "find '" + managed.toStdString() +
                                                  "' -name '*.vxr-index.json' -exec cat {} + >/dev/null"});
        const double b = now_s() - t;
        // A wrong count or a failed find ends the benchmark before any ratio is printed, so a scan
        // that skipped segments cannot look fast.
        if (found.size() != 20000 || rc != 0) {
            printf("day scan: %d recordings found, find exit %d\n", int(found.size()), rc);
            return;
        }
        if (run >= 0) {
            ours.push_back(a);
            theirs.push_back(b);
        }
    }
    const double ratio = bench_median(ours) / bench_median(theirs);
    bench_print_ratio("day scan over find + cat", ratio, kScanGoal);
    printf("day scan (20,000 indexed segments): scan %.3f s, find + cat %.3f s, ratio %.2f (goal <= %.1f) %s\n",
           bench_median(ours), bench_median(theirs), ratio, kScanGoal, ratio <= kScanGoal ? "met" : "MISSED");
}

} // namespace

int main()
{
    // The load is printed before and after, which shows whether the machine grew busier during the
    // runs.
    printf("%s\n", bench_load_text().c_str());
    // Removes the folder with the recordings, clips and index files when main returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    exportBench(dir.path());
    scanBench(dir.path());
    printf("%s\n", bench_load_text().c_str());
    return 0;
}
