// CPU time of 16 players decoding 1080p25 H.264 streams in real time, beside
// the floor: as many `ffmpeg -f null` processes decoding the same stream.
//
// The streams come from one pre-encoded file (libx264, cached in the temporary
// folder) and reach the players through the P2P delivery path, so the figure
// is the player's (decoder, frame queue, presentation thread), not the network's.
// Not a test: it prints the goal beside the measured ratio.
#include "media/codec/media_format.h"
#include "media/media_startup.h"
#include "bench/bench_h264_stream.h"
#include "media/player/rtsp_player.h"

#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr double GOAL_RATIO = 1.10;
constexpr int FPS = 25;

struct Options {
    int seconds = 10;
    int streams = 16;
    QSize viewport{-1, -1}; // no presentation scaling unless asked
    std::string input;
};

double cpu_seconds(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct PlayerRun {
    double cpu_s = 0;
    double wall_s = 0;
    uint64_t frames = 0;
};

// Every player gets its own feeder that pushes one access unit every 40 ms,
// the streams spread over the frame period.
PlayerRun run_players(const Options& o, const std::vector<std::vector<uint8_t>>& units)
{
    std::vector<std::unique_ptr<CRtspPlayer>> players;
    std::vector<std::shared_ptr<P2PPlayerDelivery>> deliveries;
    for (int i = 0; i < o.streams; i++) {
        auto player = std::make_unique<CRtspPlayer>();
        player->setPlayerStatistics(true);
        player->setWindowSize(o.viewport);
        player->open(QString("rtsp://p2p://bench/%1").arg(i), 0);
        player->play();
        deliveries.push_back(player->p2pDelivery());
        p2p_delivery_config(deliveries.back().get(), VIDEO_CODEC_H264, nullptr, 0);
        players.push_back(std::move(player));
    }
    auto period = std::chrono::microseconds(1000000 / FPS);
    double cpu_start = cpu_seconds(RUSAGE_SELF);
    auto wall_start = std::chrono::steady_clock::now();
    std::vector<std::thread> feeders;
    for (int i = 0; i < o.streams; i++) {
        feeders.emplace_back([&, i] {
            auto t = wall_start + period * i / o.streams;
            for (const std::vector<uint8_t>& u : units) {
                std::this_thread::sleep_until(t);
                p2p_delivery_push(deliveries[static_cast<size_t>(i)].get(), const_cast<uint8_t*>(u.data()),
                                  static_cast<int>(u.size()));
                t += period;
            }
        });
    }
    for (std::thread& f : feeders)
        f.join();
    // Let the presentation threads show what is queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    PlayerRun r;
    r.cpu_s = cpu_seconds(RUSAGE_SELF) - cpu_start;
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    for (auto& p : players) {
        r.frames += p->decodedFrames();
        p->setClosing();
        p->close();
    }
    return r;
}

// The floor: the same number of ffmpeg processes decoding the same stream at
// its own rate into the null muxer, single-threaded and with the decoder flags
// of the players' decoders (low delay, fast), so that both do the same decoding.
double run_ffmpeg_floor(const Options& o, const std::string& path, double* wall_s)
{
    double cpu_start = cpu_seconds(RUSAGE_CHILDREN);
    auto wall_start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < o.streams; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            execl("/usr/bin/ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-flags", "low_delay",
                  "-flags2", "fast", "-re", "-i", path.c_str(),
                  "-f", "null", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
    }
    *wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return cpu_seconds(RUSAGE_CHILDREN) - cpu_start;
}

int usage()
{
    fprintf(stderr, "usage: player_decode_bench [--seconds N] [--streams N] [--viewport WxH] [--input FILE.h264]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* v = argv[++i];
        int w = 0, h = 0;
        if (a == "--seconds" && atoi(v) > 0)
            o.seconds = atoi(v);
        else if (a == "--streams" && atoi(v) > 0)
            o.streams = atoi(v);
        else if (a == "--viewport" && sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            o.viewport = QSize(w, h);
        else if (a == "--input")
            o.input = v;
        else
            return usage();
    }
    if (!media_startup())
        return 1;
    av_log_set_level(AV_LOG_ERROR);
    std::string path = o.input.empty() ? bench_prepare_1080p_stream(o.seconds) : o.input;
    std::vector<std::vector<uint8_t>> units = path.empty() ? decltype(units)() : bench_read_access_units(path);
    if (units.empty()) {
        fprintf(stderr, "player_decode_bench: no stream to play (ffmpeg with libx264 is needed)\n");
        return 1;
    }
    printf("%d streams of %s: %zu access units each (%.1f s at %d fps)%s\n", o.streams, path.c_str(), units.size(),
           static_cast<double>(units.size()) / FPS, FPS,
           o.viewport.isValid() ? QString(", presented at %1x%2").arg(o.viewport.width()).arg(o.viewport.height())
                                      .toUtf8().constData()
                                : ", not presented (no viewport)");
    fflush(stdout);

    PlayerRun player = run_players(o, units);
    double floor_wall = 0;
    double floor_cpu = run_ffmpeg_floor(o, path, &floor_wall);
    uint64_t expected = static_cast<uint64_t>(o.streams) * units.size();
    printf("player:            %7.2f s CPU over %5.1f s, %llu of %llu frames decoded\n", player.cpu_s, player.wall_s,
           static_cast<unsigned long long>(player.frames), static_cast<unsigned long long>(expected));
    printf("ffmpeg -f null:    %7.2f s CPU over %5.1f s (floor: -threads 1 -flags low_delay -flags2 fast -re;\n"
           "                   it includes each process's start-up, demuxing and parsing)\n",
           floor_cpu, floor_wall);
    double ratio = floor_cpu > 0 ? player.cpu_s / floor_cpu : 0;
    printf("ratio player/floor: goal <= %.2f, measured %.2f%s\n", GOAL_RATIO, ratio,
           ratio <= GOAL_RATIO ? "" : "  (above the goal)");
    return 0;
}
