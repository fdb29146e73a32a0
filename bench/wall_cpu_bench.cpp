// What a live wall costs beside bare decoding: vx-tile showing a wall of the N-tile
// preset for 20 s against N ffmpeg processes decoding the same streams for the same
// time (-f null), and N decoding and scaling to the tile's size as 32-bit RGB (-vf
// scale -pix_fmt bgra). The RTSP test server (--wall-mounts --hd-mount) serves the
// streams; one copying client per mount keeps each encoder running, started half a
// second apart (a burst of first clients on the shared mounts can bring the
// server down). CPU is each process's user and system time: the whole run, and the
// steady state after the first 5 s; memory is the largest resident set (summed
// over the ffmpeg processes). Three rounds, alternating; the load is printed on
// every line. Goals: steady CPU of the 16-sub wall at most 1.2 × bare decoding,
// the 64-sub wall at most 1.1 ×, the 16-main wall at most 1.0 ×; memory below
// 0.2 × FFmpeg's.
//
//   wall_cpu_bench [--seconds S] [--rounds N] [--peer-cpus LIST] [--case sub16|sub64|main16]
// --peer-cpus runs the server and the warm-up clients under taskset on those CPUs,
// away from the measured processes; --case runs that wall only.
#include "bench/bench_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWallW = 1920;
constexpr int kWallH = 1080;
constexpr int kMounts = 16;
constexpr double kSteadyFromS = 5.0;

struct Options {
    int seconds = 20;
    int rounds = 3;
    std::string peerCpus;
    std::string only; // one case's key, or every case
};

struct Case {
    const char* key;
    const char* name;
    int tiles;
    int side;
    bool main;
};

struct Cost {
    double total_s = 0;
    double steady_s = 0; // CPU from kSteadyFromS to the last sample
    double peak_mb = 0;
    bool ok = true;
};

std::vector<std::string> peer(const Options& o, std::vector<std::string> args)
{
    if (o.peerCpus.empty())
        return args;
    args.insert(args.begin(), {"taskset", "-c", o.peerCpus});
    return args;
}

std::string url(int port, const Case& c, int i)
{
    if (c.main)
        return "rtsp://127.0.0.1:" + std::to_string(port) + "/h264-1080p";
    return "rtsp://127.0.0.1:" + std::to_string(port) + "/wall/" + std::to_string(i % kMounts + 1);
}

void sleep_s(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Runs the processes for the case's time and measures them together.
Cost measure(const std::vector<std::vector<std::string>>& commands, const std::vector<std::string>& env,
             int seconds)
{
    std::vector<pid_t> pids;
    for (const auto& args : commands)
        pids.push_back(bench_start(args, env));
    Cost cost;
    auto sample = [&] {
        double sum = 0;
        for (pid_t pid : pids) {
            double cpu = bench_process_cpu_s(pid);
            if (cpu < 0)
                cost.ok = false; // ended early
            sum += std::max(0.0, cpu);
        }
        return sum;
    };
    sleep_s(kSteadyFromS);
    const double at_start = sample();
    sleep_s(seconds - kSteadyFromS - 1.0);
    cost.steady_s = sample() - at_start;
    for (pid_t pid : pids) {
        BenchProcessEnd end = bench_wait(pid);
        cost.total_s += end.cpu_s;
        cost.peak_mb += end.peak_rss_mb;
        if (end.status != 0)
            cost.ok = false;
    }
    return cost;
}

Cost wall_run(const Case& c, int port, int seconds)
{
    std::vector<std::string> args = {VX_TILE_TOOL, "--layout", std::to_string(c.tiles)};
    for (int i = 0; i < c.tiles; ++i)
        args.push_back(url(port, c, i));
    args.insert(args.end(), {"--size", std::to_string(kWallW) + "x" + std::to_string(kWallH), "-s",
                             std::to_string(seconds)});
    std::vector<std::string> env;
    if (getenv("DISPLAY") == nullptr)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    return measure({args}, env, seconds);
}

Cost ffmpeg_run(const Case& c, int port, int seconds, bool scaled)
{
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < c.tiles; ++i) {
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                                          url(port, c, i), "-t", std::to_string(seconds)};
        if (scaled) {
            const std::string size = std::to_string(kWallW / c.side) + ":" + std::to_string(kWallH / c.side);
            args.insert(args.end(), {"-vf", "scale=" + size, "-pix_fmt", "bgra"});
        }
        args.insert(args.end(), {"-f", "null", "-"});
        commands.push_back(args);
    }
    return measure(commands, {}, seconds + 1);
}

bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--seconds"))
            o->seconds = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--rounds"))
            o->rounds = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--peer-cpus"))
            o->peerCpus = argv[i + 1];
        else if (!strcmp(argv[i], "--case"))
            o->only = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && o->seconds >= 8 && o->rounds >= 1 &&
           (o->only.empty() || o->only == "sub16" || o->only == "sub64" || o->only == "main16");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: wall_cpu_bench [--seconds S (8 or more)] [--rounds N] [--peer-cpus LIST] "
                        "[--case sub16|sub64|main16]\n");
        return 2;
    }
    int out[2];
    if (pipe(out) != 0)
        return 1;
    pid_t server = fork();
    if (server == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<std::string> args = peer(o, {"/usr/bin/python3", VX_PEERS_DIR "/rtsp_server.py", "--wall-mounts",
                                                 "--hd-mount"});
        std::vector<char*> argv_server;
        for (std::string& a : args)
            argv_server.push_back(a.data());
        argv_server.push_back(nullptr);
        execvp(argv_server[0], argv_server.data());
        _exit(127);
    }
    close(out[1]);
    char line[32] = "";
    FILE* server_out = fdopen(out[0], "r");
    const int port = server_out != nullptr && fgets(line, sizeof(line), server_out) != nullptr ? atoi(line) : 0;
    if (server < 0 || port <= 0) {
        fprintf(stderr, "wall_cpu_bench: the RTSP test server did not start\n");
        return 1;
    }
    auto server_alive = [&] { return waitpid(server, nullptr, WNOHANG) == 0; };

    // Every encoder running before anything is measured.
    std::vector<pid_t> warm;
    for (int m = 0; m <= kMounts; ++m) {
        const std::string mount = m == kMounts ? "/h264-1080p" : "/wall/" + std::to_string(m + 1);
        warm.push_back(bench_start(peer(o, bench_copy_client_args(port, mount))));
        sleep_s(0.5);
    }
    sleep_s(2);

    const Case cases[] = {{"sub16", "16 x 640x360 sub", 16, 4, false}, {"sub64", "64 x 640x360 sub", 64, 8, false},
                          {"main16", "16 x 1080p main", 16, 4, true}};
    const double goals[] = {1.2, 1.1, 1.0};
    int result = 0;
    for (size_t k = 0; k < sizeof(cases) / sizeof(cases[0]) && result == 0; ++k) {
        const Case& c = cases[k];
        if (!o.only.empty() && o.only != c.key)
            continue;
        std::vector<double> steady_ratio, total_ratio, scaled_ratio, memory_ratio, wall_mb, bare_mb, scaled_mb;
        for (int round = 0; round < o.rounds; ++round) {
            const Cost wall = wall_run(c, port, o.seconds);
            const Cost bare = ffmpeg_run(c, port, o.seconds, false);
            const Cost scaled = ffmpeg_run(c, port, o.seconds, true);
            if (!server_alive()) {
                fprintf(stderr, "wall_cpu_bench: the RTSP test server ended during \"%s\"; stopping\n", c.name);
                result = 1;
                break;
            }
            const bool valid = wall.ok && bare.ok && scaled.ok;
            if (!valid)
                fprintf(stderr, "wall_cpu_bench: a process of \"%s\" ended early or failed (wall %d, ffmpeg %d, "
                                "scaled %d); the round is left out of the medians\n", c.name, int(wall.ok),
                        int(bare.ok), int(scaled.ok));
            if (valid) {
                steady_ratio.push_back(wall.steady_s / bare.steady_s);
                total_ratio.push_back(wall.total_s / bare.total_s);
                scaled_ratio.push_back(wall.steady_s / scaled.steady_s);
                memory_ratio.push_back(wall.peak_mb / bare.peak_mb);
                wall_mb.push_back(wall.peak_mb);
                bare_mb.push_back(bare.peak_mb);
                scaled_mb.push_back(scaled.peak_mb);
            }
            printf("%s round %d: vx-tile %.1f s (steady %.1f s), ffmpeg -f null %.1f s (steady %.1f s), "
                   "ratio %.2f (steady %.2f); scale+bgra %.1f s (steady %.1f s), ratio %.2f (steady %.2f); "
                   "peak memory %.0f MB vs ffmpeg -f null %.0f MB (%.2f), scale+bgra %.0f MB | %s\n",
                   c.name, round + 1, wall.total_s, wall.steady_s, bare.total_s, bare.steady_s,
                   wall.total_s / bare.total_s, wall.steady_s / bare.steady_s, scaled.total_s, scaled.steady_s,
                   wall.total_s / scaled.total_s, wall.steady_s / scaled.steady_s, wall.peak_mb, bare.peak_mb,
                   wall.peak_mb / bare.peak_mb, scaled.peak_mb, bench_load_text().c_str());
            fflush(stdout);
        }
        if (result == 0)
            printf("%s: median steady ratio %.2f (goal at most %.2f), total %.2f, against scale+bgra %.2f, "
                   "peak memory %.0f MB vs ffmpeg -f null %.0f MB, ratio %.2f (goal below 0.20), scale+bgra %.0f MB "
                   "| %s\n",
                   c.name, bench_median(steady_ratio), goals[k], bench_median(total_ratio), bench_median(scaled_ratio),
                   bench_median(wall_mb), bench_median(bare_mb), bench_median(memory_ratio), bench_median(scaled_mb),
                   bench_load_text().c_str());
    }

    for (pid_t pid : warm) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}
