// What a live wall costs per decoded picture beside decoding alone: vx-tile showing
// a wall of the N-tile preset against single-threaded FFmpeg (-threads 1 per
// decoder, -f null) decoding the same streams for the same time. Per side: the CPU
// of the whole process(es) in the steady window (from 5 s to 19 s, 14 s), divided
// by the pictures that side decoded in that window (vx-tile --decoded-log, ffmpeg
// -progress), so a side that falls behind and decodes fewer does not look cheaper;
// both picture counts are printed. The FFmpeg side of the 16-tile walls is one
// process per stream; the 64-tile wall is compared with few ffmpeg processes that
// decode 16 streams each (16 inputs, -threads 1 each, joined by -filter_complex
// interleave, which passes the pictures on without touching them), since 64
// processes thrash the machine. Not one process: ffmpeg decodes every input on its
// main thread, and one thread cannot decode 64 x 25 sub-stream pictures a second
// (about 1.4 cores here); it falls behind, its TCP sessions back up, and the RTSP
// test server ends on a GStreamer assertion. --sub64-processes 1 runs it so. The RTSP test server (--wall-mounts --hd-mount)
// serves the streams; one copying client per mount keeps each encoder running,
// started half a second apart (a burst of first clients on the shared mounts can
// bring the server down). Rounds alternate which side runs first; each round's
// ratio is printed with the load, the median of the rounds' ratios is the result.
// Goals: per picture, the 16-sub wall at most 1.2 x FFmpeg (1.3 x under --load), the
// 64-sub wall at most 1.1 x, the 16-main wall at most 1.0 x; peak memory below 0.2 x
// FFmpeg's (printed, summed over the ffmpeg processes).
//
//   wall_cpu_bench [--seconds S] [--rounds N] [--peer-cpus LIST] [--case sub16|sub64|main16]
//                  [--sub64-processes N] [--load N]
// --seconds is the longest wait for every process's first pictures (default 40); --peer-cpus runs the server and the warm-up clients under taskset on
// those CPUs, away from the measured processes; --case runs that wall only; --load
// runs N busy threads in the bench's own process for the whole run, beside both
// sides alike, so a loaded figure can be taken the same way on any machine (their
// CPU is not counted: only the measured processes' is).
#include "bench/bench_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
constexpr double kWindowS = 14.0;
// After the last process's first pictures: what an input opened early buffered
// meanwhile is decoded in a burst, which the window must not hold.
constexpr double kSettleS = 5.0;

struct Options {
    int seconds = 40;
    int rounds = 3;
    std::string peerCpus;
    std::string only; // one case's key, or every case
    int sub64Processes = 4;
    int load = 0; // busy threads beside both sides
};

struct Case {
    const char* key;
    const char* name;
    int tiles;
    bool main;
    double goal;
    double loadedGoal; // the goal under --load
    int ffmpegProcesses; // the FFmpeg side's processes, the streams shared out among them
};

// One side's run: CPU and pictures in the steady window, totals and peak memory.
struct Cost {
    double steady_cpu_s = 0;
    double steady_pictures = 0;
    double total_s = 0;
    double peak_mb = 0;
    bool ok = true;
    std::string why; // what went wrong when not ok
    double window_start_s = 0; // after the processes' start
    double msPerPicture() const { return steady_pictures > 0 ? steady_cpu_s * 1000.0 / steady_pictures : -1; }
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

// The last "key=N" line of a progress file (ffmpeg -progress, vx-tile
// --decoded-log); -1 when there is none yet.
double lastCount(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    double last = -1;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            last = atof(line.c_str() + key.size() + 1);
    }
    return last;
}

// Runs the processes (told to run far longer than needed) until every one has
// decoded pictures, for at most startLimitS; the steady window starts 5 s after
// the start, or 5 s after the last process's first pictures when that is later
// (an ffmpeg of 16 inputs opens them one after another), lasts 14 s, and the
// processes are then ended with SIGTERM. Samples their CPU and pictures at the
// window's start and end.
Cost measure(const std::vector<std::vector<std::string>>& commands, const std::vector<std::string>& logs,
    const std::string& key, const std::vector<std::string>& env, double startLimitS)
{
    for (const std::string& log : logs)
        unlink(log.c_str());
    std::vector<pid_t> pids;
    for (const auto& args : commands)
        pids.push_back(bench_start(args, env));
    Cost cost;
    // A process still opening its stream at the window's start has no count yet
    // (0); at the end every one must have one.
    auto sample = [&](double* cpu, double* pictures, bool atEnd) {
        *cpu = 0;
        *pictures = 0;
        for (pid_t pid : pids) {
            const double s = bench_process_cpu_s(pid);
            if (s < 0) {
                cost.ok = false;
                cost.why = "a process ended before the window did";
            }
            *cpu += std::max(0.0, s);
        }
        for (const std::string& log : logs) {
            const double n = lastCount(log, key);
            if (n < 0 && atEnd) {
                cost.ok = false;
                cost.why = "no picture count in " + log;
            }
            *pictures += std::max(0.0, n);
        }
    };
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [&t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    auto allDecoding = [&] {
        for (const std::string& log : logs)
            if (lastCount(log, key) <= 0)
                return false;
        return true;
    };
    while (!allDecoding() && since() < startLimitS)
        sleep_s(0.1);
    const double start = std::max(kSteadyFromS, since() + kSettleS);
    sleep_s(start - since());
    double cpu0 = 0, pictures0 = 0, cpu1 = 0, pictures1 = 0;
    sample(&cpu0, &pictures0, false);
    sleep_s(kWindowS);
    sample(&cpu1, &pictures1, true);
    cost.steady_cpu_s = cpu1 - cpu0;
    cost.steady_pictures = pictures1 - pictures0;
    cost.window_start_s = start;
    for (pid_t pid : pids)
        kill(pid, SIGTERM);
    // An ffmpeg waiting on an input may not end on SIGTERM; what it cost so far
    // is counted all the same.
    sleep_s(3);
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids) {
        BenchProcessEnd end = bench_wait(pid);
        cost.total_s += end.cpu_s;
        cost.peak_mb += end.peak_rss_mb;
    }
    for (const std::string& log : logs)
        unlink(log.c_str());
    return cost;
}

std::string logPath(const char* side, int i)
{
    return "/tmp/wall_cpu_bench." + std::to_string(getpid()) + "." + side + "." + std::to_string(i);
}

Cost wall_run(const Case& c, int port, double startLimitS)
{
    const std::string log = logPath("wall", 0);
    std::vector<std::string> args = {VX_TILE_TOOL, "--layout", std::to_string(c.tiles)};
    for (int i = 0; i < c.tiles; ++i)
        args.push_back(url(port, c, i));
    args.insert(args.end(), {"--size", std::to_string(kWallW) + "x" + std::to_string(kWallH), "-s",
                             "600", "--decoded-log", log});
    std::vector<std::string> env;
    if (getenv("DISPLAY") == nullptr)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    return measure({args}, {log}, "decoded", env, startLimitS);
}

// ffmpeg decoding the case's streams single-threaded, shared out over the case's
// processes; a process with several inputs joins them with interleave into one
// output, whose frame count is then every picture it decoded.
Cost ffmpeg_run(const Case& c, int port, double startLimitS)
{
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> logs;
    const int processes = std::max(1, std::min(c.ffmpegProcesses, c.tiles));
    for (int p = 0; p < processes; ++p) {
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "quiet"};
        int inputs = 0;
        // Without stream probing: a process opens its inputs one after another, and
        // with probing each open takes over a second, during which the inputs
        // already open buffer pictures that are then decoded in a burst.
        for (int i = p; i < c.tiles; i += processes, ++inputs)
            args.insert(args.end(), {"-threads", "1", "-probesize", "32", "-analyzeduration", "0", "-rtsp_transport",
                                        "tcp", "-i", url(port, c, i)});
        if (inputs > 1) {
            std::string graph;
            for (int k = 0; k < inputs; ++k)
                graph += "[" + std::to_string(k) + ":v]";
            graph += "interleave=nb_inputs=" + std::to_string(inputs) + "[v]";
            args.insert(args.end(), {"-filter_complex_threads", "1", "-filter_complex", graph, "-map", "[v]"});
        } else {
            args.insert(args.end(), {"-map", "0:v"});
        }
        logs.push_back(logPath("ffmpeg", p));
        args.insert(args.end(), {"-t", "600", "-fps_mode", "passthrough", "-f", "null", "-",
                                 "-progress", logs.back(), "-stats_period", "0.1"});
        commands.push_back(args);
    }
    return measure(commands, logs, "frame", {}, startLimitS);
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
        else if (!strcmp(argv[i], "--sub64-processes"))
            o->sub64Processes = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--load"))
            o->load = atoi(argv[i + 1]);
        else
            return false;
    }
    return argc % 2 == 1 && o->seconds >= 1 && o->rounds >= 1 && o->sub64Processes >= 1 &&
           o->sub64Processes <= 64 &&
           o->load >= 0 && o->load <= 1024 &&
           (o->only.empty() || o->only == "sub16" || o->only == "sub64" || o->only == "main16");
}

// Threads that keep a core each busy until destroyed: integer work in registers and a
// cache line of their own, so they compete for cores and not for memory bandwidth.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, i] {
                uint64_t x = 0x9e3779b97f4a7c15ull + i;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k) {
                        x ^= x << 13;
                        x ^= x >> 7;
                        x ^= x << 17;
                    }
                    m_sink.fetch_add(x & 1, std::memory_order_relaxed);
                }
            });
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sink{0};
    std::vector<std::thread> m_threads;
};

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: wall_cpu_bench [--seconds S] [--rounds N] [--peer-cpus LIST] "
                        "[--case sub16|sub64|main16] [--sub64-processes N] [--load N]\n");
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

    // No loaded goal is set for the 64-sub and main walls: they keep the quiet one.
    const Case cases[] = {{"sub16", "16 x 640x360 sub", 16, false, 1.2, 1.3, 16},
                          {"sub64", "64 x 640x360 sub", 64, false, 1.1, 1.1, o.sub64Processes},
                          {"main16", "16 x 1080p main", 16, true, 1.0, 1.0, 16}};
    // Started after the server and its clients, which then start as fast as without.
    BusyThreads busy(o.load);
    const std::string loadText = o.load > 0 ? ", " + std::to_string(o.load) + " busy threads beside" : "";
    printf("wall_cpu_bench: %d busy thread%s beside both sides\n", o.load, o.load == 1 ? "" : "s");
    int result = 0;
    for (const Case& c : cases) {
        if (result != 0 || (!o.only.empty() && o.only != c.key))
            continue;
        std::vector<double> wall_pictures, ffmpeg_pictures, wall_mb, ffmpeg_mb;
        auto valid = [&](const Cost& cost, const char* side) {
            if (!server_alive()) {
                fprintf(stderr, "wall_cpu_bench: the RTSP test server ended during \"%s\"; stopping\n", c.name);
                result = 1;
                return -1.0;
            }
            if (!cost.ok || cost.msPerPicture() < 0) {
                fprintf(stderr, "wall_cpu_bench: %s of \"%s\" did not measure: %s\n", side, c.name,
                    cost.ok ? "nothing decoded" : cost.why.c_str());
                return -1.0;
            }
            return cost.msPerPicture();
        };
        auto wall = [&] {
            const Cost cost = wall_run(c, port, o.seconds);
            printf("  %s vx-tile: window from %.1f s\n", c.name, cost.window_start_s);
            printf("  %s vx-tile: %.2f s CPU over %.0f pictures in the steady window, %.3f ms per picture "
                   "(total %.1f s, peak %.0f MB)\n", c.name, cost.steady_cpu_s, cost.steady_pictures,
                cost.msPerPicture(), cost.total_s, cost.peak_mb);
            wall_pictures.push_back(cost.steady_pictures);
            wall_mb.push_back(cost.peak_mb);
            return valid(cost, "vx-tile");
        };
        auto ffmpeg = [&] {
            const Cost cost = ffmpeg_run(c, port, o.seconds);
            printf("  %s ffmpeg: window from %.1f s\n", c.name, cost.window_start_s);
            printf("  %s ffmpeg -threads 1 (%d process%s): %.2f s CPU over %.0f pictures in the steady window, "
                   "%.3f ms per picture (total %.1f s, peak %.0f MB)\n", c.name,
                std::min(c.ffmpegProcesses, c.tiles), c.ffmpegProcesses == 1 ? "" : "es", cost.steady_cpu_s,
                cost.steady_pictures, cost.msPerPicture(), cost.total_s, cost.peak_mb);
            ffmpeg_pictures.push_back(cost.steady_pictures);
            ffmpeg_mb.push_back(cost.peak_mb);
            return valid(cost, "ffmpeg");
        };
        const std::string what = std::string(c.name) + " ms CPU per picture, vx-tile vs ffmpeg";
        const BenchRounds r = bench_alternate(what.c_str(), o.rounds, wall, ffmpeg);
        if (result != 0)
            break;
        printf("%s: per picture vx-tile %.3f ms (%.0f pictures in 14 s), ffmpeg -threads 1 %.3f ms (%.0f pictures), "
               "medians of %d rounds; peak memory %.0f MB vs %.0f MB (%.2f, goal below 0.20)\n",
            c.name, r.oursMedian(), bench_median(wall_pictures), r.referenceMedian(), bench_median(ffmpeg_pictures),
            int(r.ratios.size()), bench_median(wall_mb), bench_median(ffmpeg_mb),
            bench_median(ffmpeg_mb) > 0 ? bench_median(wall_mb) / bench_median(ffmpeg_mb) : -1.0);
        bench_print_ratio(std::string(c.name) + " wall, CPU per picture over ffmpeg -threads 1" + loadText,
            r.ok ? r.ratioMedian() : -1, o.load > 0 ? c.loadedGoal : c.goal);
        bench_print_ratio(std::string(c.name) + " wall, peak memory over ffmpeg's" + loadText,
            bench_median(ffmpeg_mb) > 0 ? bench_median(wall_mb) / bench_median(ffmpeg_mb) : -1, 0.2);
    }

    for (pid_t pid : warm) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}
