// CPU time of players that record the 1080p25 H.264 stream they play, beside the
// same players playing it without recording. Recording is copying the compressed
// stream into an AVI file, so it should cost next to nothing.
//
// The stream reaches the players through the P2P delivery path (as in the decode
// benchmark); the recordings go to a temporary folder and are removed afterwards.
// Each round runs both sides at once, each in a process of its own after an
// untimed warm-up; the median of the rounds' ratios is the figure. Not a test: it
// prints the goal beside the ratio.
#include "bench/bench_h264_stream.h"
#include "bench/bench_process.h"
#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"
#include "media/media_startup.h"
#include "media/player/recording_env.h"
#include "media/player/rtsp_player.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr double GOAL_RATIO = 1.05;
constexpr int FPS = 25;

QString g_folder;
QString bench_folder() { return g_folder; }

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double cpu_s = 0;
    uint64_t frames = 0;
    qint64 recorded_bytes = 0;
};

Run run_players(int streams, bool record, const std::vector<std::vector<uint8_t>>& units,
                const std::vector<uint8_t>& extradata)
{
    std::vector<std::unique_ptr<CRtspPlayer>> players;
    std::vector<std::shared_ptr<P2PPlayerDelivery>> deliveries;
    for (int i = 0; i < streams; i++) {
        auto player = std::make_unique<CRtspPlayer>();
        player->setPlayerStatistics(true);
        player->open(QString("rtsp://p2p://bench/%1").arg(i), 0);
        player->play();
        deliveries.push_back(player->p2pDelivery());
        p2p_delivery_config(deliveries.back().get(), VIDEO_CODEC_H264, extradata.data(), int(extradata.size()));
        if (record && !player->record(QString("bench-%1").arg(i)))
            fprintf(stderr, "player_record_bench: recording %d did not start\n", i);
        players.push_back(std::move(player));
    }
    const auto period = std::chrono::microseconds(1000000 / FPS);
    const double cpu_start = cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    std::vector<std::thread> feeders;
    for (int i = 0; i < streams; i++) {
        feeders.emplace_back([&, i] {
            auto t = wall_start + period * i / streams;
            for (const std::vector<uint8_t>& u : units) {
                std::this_thread::sleep_until(t);
                p2p_delivery_push(deliveries[size_t(i)].get(), const_cast<uint8_t*>(u.data()), int(u.size()));
                t += period;
            }
        });
    }
    for (std::thread& f : feeders)
        f.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Run r;
    for (auto& p : players) {
        r.frames += p->decodedFrames();
        p->stopRecord(); // finishing the files is part of recording
    }
    r.cpu_s = cpu_seconds() - cpu_start;
    for (auto& p : players) {
        p->setClosing();
        p->close();
    }
    for (const QFileInfo& info : QDir(g_folder).entryInfoList({"*.avi"}, QDir::Files)) {
        r.recorded_bytes += info.size();
        QFile::remove(info.absoluteFilePath());
    }
    return r;
}

// One side in a child process of its own, so both sides of a round run at the
// same time under the same load. The child sets up the media kit itself (the
// parent never does, so no thread of it is lost across fork) and reports its Run
// through a pipe; false when the child failed.
struct Side {
    pid_t pid = -1;
    int fd = -1;
};

Side start_side(int streams, bool record, const std::vector<std::vector<uint8_t>>& units,
                const std::vector<uint8_t>& extradata, int warmUnits)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        Run r;
        // A folder of its own: each side counts and removes only its own files.
        g_folder = QDir(g_folder).filePath(record ? QStringLiteral("recording") : QStringLiteral("playing"));
        bool ok = QDir().mkpath(g_folder) && media_startup() != 0;
        if (ok) {
            av_log_set_level(AV_LOG_ERROR);
            RecordingEnv env = recording_env();
            env.recordPath = bench_folder;
            recording_env_register(env);
            // Untimed: the decoders', the recorder's and the writer's first use.
            const std::vector<std::vector<uint8_t>> warm(units.begin(), units.begin() + warmUnits);
            run_players(streams, record, warm, extradata);
            r = run_players(streams, record, units, extradata);
        }
        const ssize_t n = ok ? write(fds[1], &r, sizeof r) : -1;
        _exit(n == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

bool finish_side(const Side& side, Run* run)
{
    if (side.pid < 0)
        return false;
    const ssize_t n = read(side.fd, run, sizeof *run);
    close(side.fd);
    int status = 0;
    waitpid(side.pid, &status, 0);
    return n == ssize_t(sizeof *run) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int usage()
{
    fprintf(stderr, "usage: player_record_bench [--seconds N] [--streams N] [--rounds N] [--only playing|recording]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int streams = 4;
    int rounds = 5;
    std::string only;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (a == "--only") {
            only = argv[++i];
            if (only != "playing" && only != "recording")
                return usage();
            continue;
        }
        const int v = atoi(argv[++i]);
        if (a == "--seconds" && v > 0)
            seconds = v;
        else if (a == "--streams" && v > 0)
            streams = v;
        else if (a == "--rounds" && v > 0)
            rounds = v;
        else
            return usage();
    }
    printf("%s\n", bench_load_text().c_str());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_folder = dir.path();

    const std::string path = bench_prepare_1080p_stream(seconds);
    const std::vector<std::vector<uint8_t>> units = path.empty() ? decltype(units)() : bench_read_access_units(path);
    if (units.empty()) {
        fprintf(stderr, "player_record_bench: no stream to play (ffmpeg with libx264 is needed)\n");
        return 1;
    }
    h26x_param_sets ps{};
    avc_get_h26x_paramsets(units[0].data(), int(units[0].size()), VIDEO_CODEC_H264, &ps);
    std::vector<uint8_t> extradata(ps.sps, ps.sps + ps.sps_len);
    extradata.insert(extradata.end(), ps.pps, ps.pps + ps.pps_len);

    printf("%d players of %s: %zu access units each (%.1f s at %d fps)\n", streams, path.c_str(), units.size(),
           double(units.size()) / FPS, FPS);
    const int warmUnits = int(std::min<size_t>(units.size(), 2 * FPS));
    if (!only.empty()) { // one side alone, e.g. under a profiler
        Run r;
        if (!finish_side(start_side(streams, only == "recording", units, extradata, warmUnits), &r))
            return 1;
        printf("%s: %.2f s CPU, %llu frames decoded, %.1f MB recorded\n", only.c_str(), r.cpu_s,
               static_cast<unsigned long long>(r.frames), r.recorded_bytes / 1e6);
        return 0;
    }
    // Rounds of both sides at once, each in its own process, so a change of the
    // machine's load falls on both alike (run one after the other, a round's two
    // sides differed by up to a sixth at a load of 40). A side that fell behind
    // decodes fewer frames and would look cheaper, so the counts are printed.
    std::vector<double> ratios, recordingCpu, playingCpu;
    for (int round = 0; round < rounds; round++) {
        const Side recordingSide = start_side(streams, true, units, extradata, warmUnits);
        const Side playingSide = start_side(streams, false, units, extradata, warmUnits);
        Run recording, playing;
        const bool ok = finish_side(recordingSide, &recording) & finish_side(playingSide, &playing);
        const bool measured = ok && recording.recorded_bytes > 0 && playing.cpu_s > 0;
        printf("  round %d (both at once): recording %.2f s CPU, %llu frames, %.1f MB; playing %.2f s CPU, %llu "
               "frames; ratio %.2f | %s\n",
               round + 1, recording.cpu_s, static_cast<unsigned long long>(recording.frames),
               recording.recorded_bytes / 1e6, playing.cpu_s, static_cast<unsigned long long>(playing.frames),
               measured ? recording.cpu_s / playing.cpu_s : -1.0, bench_load_text().c_str());
        if (!measured)
            continue;
        ratios.push_back(recording.cpu_s / playing.cpu_s);
        recordingCpu.push_back(recording.cpu_s);
        playingCpu.push_back(playing.cpu_s);
    }
    printf("playing: median %.2f s CPU; playing + recording: median %.2f s CPU\n", bench_median(playingCpu),
           bench_median(recordingCpu));
    bench_print_ratio("players recording over playing, CPU (median of the rounds' ratios)",
                      ratios.empty() ? -1 : bench_median(ratios), GOAL_RATIO);
    return 0;
}
