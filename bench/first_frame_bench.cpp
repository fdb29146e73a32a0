// First frame of a live stream, process to process: vx-play started on an RTSP
// address until its first decoded picture (-n 1), beside ffmpeg started on the same
// address without its stream probing (-probesize 32 -analyzeduration 0 -frames:v 1
// -f null), the probe-free reference: both start a process, open the session over
// TCP, wait for the server's fresh encoder (the test server builds one per session,
// so its first picture is a key picture) and decode one picture. Timed from the
// start of the process to its end; rounds alternate which goes first, each printed
// with the load, and the median of the rounds' ratios is the result. Goal: at most
// 0.35 x the probe-free ffmpeg.
//   first_frame_bench [--rounds N]
#include "bench/bench_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoal = 0.35;

double timedRun(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench_start(args);
    if (pid < 0)
        return -1;
    const BenchProcessEnd end = bench_wait(pid);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (end.status != 0) {
        fprintf(stderr, "first_frame_bench: %s ended with status %d\n", args[0].c_str(), end.status);
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            rounds = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: first_frame_bench [--rounds N]\n");
            return 2;
        }
    }
    int out[2];
    if (pipe(out) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl("/usr/bin/python3", "python3", VX_PEERS_DIR "/rtsp_server.py", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[32] = "";
    FILE* serverOut = fdopen(out[0], "r");
    const int port = serverOut != nullptr && fgets(line, sizeof(line), serverOut) != nullptr ? atoi(line) : 0;
    if (server < 0 || port <= 0) {
        fprintf(stderr, "first_frame_bench: the RTSP test server did not start\n");
        return 1;
    }
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
    const std::vector<std::string> play = {VX_PLAY_TOOL, url, "-t", "tcp", "-n", "1", "-s", "20"};
    const std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp",
        "-probesize", "32", "-analyzeduration", "0", "-i", url, "-frames:v", "1", "-f", "null", "-"};
    // One untimed run of each: libraries and the server's pipeline code loaded once.
    timedRun(play);
    timedRun(ffmpeg);

    printf("first_frame_bench: process start to the first decoded picture of %s\n", url.c_str());
    const BenchRounds r = bench_alternate("ms, vx-play -n 1 vs ffmpeg -probesize 32 -analyzeduration 0", rounds,
        [&] { return timedRun(play); }, [&] { return timedRun(ffmpeg); });
    printf("  vx-play %.1f ms, probe-free ffmpeg %.1f ms (medians of %d)\n", r.oursMedian(), r.referenceMedian(),
        int(r.ratios.size()));
    bench_print_ratio("first frame, vx-play over probe-free ffmpeg", r.ok ? r.ratioMedian() : -1, kGoal);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return r.ok ? 0 : 1;
}
