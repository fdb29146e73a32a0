// CPU time and peak memory of 16 players playing 1080p25 H.264 streams in real
// time as the tiles of a 1920x1080 wall show them (each player told its tile's
// size, a paint loop taking the pictures at 60 Hz), and again without
// presentation, beside as many ffmpeg processes decoding the same stream into the
// null muxer and, the fair reference for decoding and converting, scaling it to
// the tile's size in BGRA first.
//
// The streams come from one pre-encoded file (libx264, cached in the temporary
// folder) and reach the players through the P2P delivery path, so the figure
// is the player's (decoder, frame queue, presentation), not the network's. Each
// run is a process of its own so that its CPU time and peak memory are its own.
// Not a test: it prints the goals beside the measured figures.
#include "media/codec/media_format.h"
#include "media/media_startup.h"
#include "bench/bench_h264_stream.h"
#include "bench/bench_process.h"
#include "media/player/rtsp_player.h"

#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Decoding alone already takes most of what -f null costs, so the goals are set
// per reference: presented against decode and scale, not presented against decode.
constexpr double GOAL_RATIO = 0.70;      // player with presentation / fair reference
constexpr double GOAL_BARE_RATIO = 0.85; // player without presentation / ffmpeg -f null
constexpr double GOAL_PEAK_MB_16 = 450;  // 16 players with presentation
constexpr int FPS = 25;
constexpr int PAINT_HZ = 60;

struct Options {
    int seconds = 10;
    int streams = 16;
    QSize wall{1920, 1080};
    QSize viewport{-1, -1}; // the tile of a square grid on the wall unless given
    std::string input;
    std::string child;     // "present" or "bare": one player run in this process
};

// The tile of the smallest square grid on the wall that holds every stream.
QSize tile_size(const Options& o)
{
    if (o.viewport.isValid())
        return o.viewport;
    int side = 1;
    while (side * side < o.streams)
        side++;
    return QSize(o.wall.width() / side, o.wall.height() / side);
}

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
    uint64_t conversions = 0;
    uint64_t taken = 0;
    double peak_mb = 0;
};

// Every player gets its own feeder that pushes one access unit every 40 ms,
// the streams spread over the frame period.
PlayerRun run_players(const Options& o, const std::vector<std::vector<uint8_t>>& units, QSize viewport)
{
    std::vector<std::unique_ptr<CRtspPlayer>> players;
    std::vector<std::shared_ptr<P2PPlayerDelivery>> deliveries;
    for (int i = 0; i < o.streams; i++) {
        auto player = std::make_unique<CRtspPlayer>();
        player->setPlayerStatistics(true);
        player->setWindowSize(viewport);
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
    // The wall's paint loop: every tile takes its newest picture at the display's rate.
    std::atomic<bool> painting{viewport.isValid()};
    std::atomic<uint64_t> taken{0};
    std::thread painter([&] {
        auto t = std::chrono::steady_clock::now();
        while (painting.load()) {
            for (auto& p : players)
                if (!p->presentation().take().isNull())
                    taken.fetch_add(1, std::memory_order_relaxed);
            t += std::chrono::microseconds(1000000 / PAINT_HZ);
            std::this_thread::sleep_until(t);
        }
    });
    for (std::thread& f : feeders)
        f.join();
    // Let the presentation threads show what is queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    painting = false;
    painter.join();
    PlayerRun r;
    r.taken = taken.load();
    r.cpu_s = cpu_seconds(RUSAGE_SELF) - cpu_start;
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    for (auto& p : players) {
        r.frames += p->decodedFrames();
        r.conversions += p->presentation().conversions();
        p->setClosing();
        p->close();
    }
    return r;
}

struct RefRun {
    double cpu_s = 0;
    double wall_s = 0;
    double peak_mb = 0; // the processes' peaks added up
};

// The references: the same number of ffmpeg processes decoding the same stream
// at its own rate, single-threaded and with the decoder flags of the players'
// decoders (low delay, fast), so that both do the same decoding; with a filter,
// each picture also goes through it (scaling and converting for a tile).
RefRun run_ffmpeg(const Options& o, const std::string& path, const std::string& filter)
{
    RefRun r;
    auto wall_start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < o.streams; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            if (filter.empty())
                execl("/usr/bin/ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-flags", "low_delay",
                      "-flags2", "fast", "-re", "-i", path.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
            else
                execl("/usr/bin/ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-flags", "low_delay",
                      "-flags2", "fast", "-re", "-i", path.c_str(), "-filter_threads", "1", "-vf", filter.c_str(),
                      "-pix_fmt", "bgra", "-f", "null", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        rusage ru{};
        while (wait4(pid, &status, 0, &ru) < 0) {
        }
        r.cpu_s += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        r.peak_mb += static_cast<double>(ru.ru_maxrss) / 1024.0;
    }
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return r;
}

// One player run in a child process (this program with --child): its CPU time
// and peak memory from wait4, its counts from the line it prints.
PlayerRun run_player_child(const char* self, const Options& o, const std::string& path, bool present)
{
    PlayerRun r;
    int out[2];
    if (pipe(out) != 0)
        return r;
    QSize tile = tile_size(o);
    std::string streams = std::to_string(o.streams);
    std::string seconds = std::to_string(o.seconds);
    std::string viewport = std::to_string(tile.width()) + "x" + std::to_string(tile.height());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--child", present ? "present" : "bare", "--streams", streams.c_str(), "--seconds",
              seconds.c_str(), "--viewport", viewport.c_str(), "--input", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage ru{};
    while (pid > 0 && wait4(pid, &status, 0, &ru) < 0) {
    }
    unsigned long long frames = 0, conversions = 0, taken = 0;
    double wall = 0;
    if (sscanf(text.c_str(), "frames %llu conversions %llu taken %llu wall %lf", &frames, &conversions, &taken,
               &wall) == 4) {
        r.frames = frames;
        r.conversions = conversions;
        r.taken = taken;
        r.wall_s = wall;
    }
    r.cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return r;
}

int usage()
{
    fprintf(stderr, "usage: player_decode_bench [--seconds N] [--streams N] [--wall WxH] [--viewport WxH] "
                    "[--input FILE.h264]\n");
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
        else if (a == "--wall" && sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            o.wall = QSize(w, h);
        else if (a == "--child" && (std::string(v) == "present" || std::string(v) == "bare"))
            o.child = v;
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
    QSize tile = tile_size(o);
    if (!o.child.empty()) {
        PlayerRun r = run_players(o, units, o.child == "present" ? tile : QSize(-1, -1));
        printf("frames %llu conversions %llu taken %llu wall %.3f\n", static_cast<unsigned long long>(r.frames),
               static_cast<unsigned long long>(r.conversions), static_cast<unsigned long long>(r.taken), r.wall_s);
        return 0;
    }
    printf("%d streams of %s: %zu access units each (%.1f s at %d fps), presented as %dx%d tiles%s, painted at %d Hz\n",
           o.streams, path.c_str(), units.size(), static_cast<double>(units.size()) / FPS, FPS, tile.width(),
           tile.height(),
           o.viewport.isValid() ? "" : QString(" of a %1x%2 wall").arg(o.wall.width()).arg(o.wall.height())
                                           .toUtf8().constData(),
           PAINT_HZ);
    fflush(stdout);

    PlayerRun shown = run_player_child(argv[0], o, path, true);
    PlayerRun bare = run_player_child(argv[0], o, path, false);
    RefRun floor = run_ffmpeg(o, path, "");
    std::string scale = "scale=" + std::to_string(tile.width()) + ":" + std::to_string(tile.height());
    RefRun fair = run_ffmpeg(o, path, scale);
    uint64_t expected = static_cast<uint64_t>(o.streams) * units.size();
    printf("player, presented:     %7.2f s CPU over %5.1f s, peak %6.0f MB; %llu of %llu frames decoded,\n"
           "                       %llu converted, %llu pictures taken by the paint loop\n",
           shown.cpu_s, shown.wall_s, shown.peak_mb, static_cast<unsigned long long>(shown.frames),
           static_cast<unsigned long long>(expected), static_cast<unsigned long long>(shown.conversions),
           static_cast<unsigned long long>(shown.taken));
    printf("player, not presented: %7.2f s CPU over %5.1f s, peak %6.0f MB; %llu of %llu frames decoded\n", bare.cpu_s,
           bare.wall_s, bare.peak_mb, static_cast<unsigned long long>(bare.frames),
           static_cast<unsigned long long>(expected));
    printf("ffmpeg -f null:        %7.2f s CPU over %5.1f s, peak %6.0f MB (%d processes added up)\n", floor.cpu_s,
           floor.wall_s, floor.peak_mb, o.streams);
    printf("ffmpeg -vf %s -pix_fmt bgra -f null:\n"
           "                       %7.2f s CPU over %5.1f s, peak %6.0f MB (the fair reference)\n",
           scale.c_str(), fair.cpu_s, fair.wall_s, fair.peak_mb);
    printf("  (references: -threads 1 -flags low_delay -flags2 fast -re; each includes its process's start-up,\n"
           "   demuxing and parsing)\n");
    double ratio = fair.cpu_s > 0 ? shown.cpu_s / fair.cpu_s : 0;
    printf("ratio presented player / fair reference: goal <= %.2f, measured %.2f%s\n", GOAL_RATIO, ratio,
           ratio <= GOAL_RATIO ? "" : "  (above the goal)");
    const double bare_ratio = floor.cpu_s > 0 ? bare.cpu_s / floor.cpu_s : 0;
    printf("ratio not presented player / ffmpeg -f null: goal <= %.2f, measured %.2f%s\n", GOAL_BARE_RATIO, bare_ratio,
           bare_ratio <= GOAL_BARE_RATIO ? "" : "  (above the goal)");
    bench_print_ratio("players presented over the fair reference", fair.cpu_s > 0 ? ratio : -1, GOAL_RATIO);
    bench_print_ratio("players not presented over ffmpeg -f null", floor.cpu_s > 0 ? bare_ratio : -1, GOAL_BARE_RATIO);
    double goal_mb = GOAL_PEAK_MB_16 * o.streams / 16.0;
    printf("peak memory, presented: goal <= %.0f MB, measured %.0f MB%s\n", goal_mb, shown.peak_mb,
           shown.peak_mb <= goal_mb ? "" : "  (above the goal)");
    return 0;
}
