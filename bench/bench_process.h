// Shared by the benchmarks: running a reference program such as ffmpeg, measuring
// what processes cost, and the machine's load printed beside every figure.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Runs a program with arguments (no shell; a bare name is looked up in PATH)
// and waits; its exit status, -1 when it could not run.
int bench_run(const std::vector<std::string>& args);

// Starts a program (as bench_run) with extra environment entries ("NAME=value")
// and its output to /dev/null; its process id, or -1.
pid_t bench_start(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// The arguments of an ffmpeg client that receives an RTSP server's mount over TCP
// and throws it away (no decoding): started before a benchmark's own clients, it
// keeps the server's encoder for that mount running.
std::vector<std::string> bench_copy_client_args(int port, const std::string& mount);
// CPU seconds (user and system) a running process has used so far, from /proc;
// -1 when it has ended.
double bench_process_cpu_s(pid_t pid);
// What an ended process cost, from wait4.
struct BenchProcessEnd {
    int status = -1;          // exit status, -1 when killed or not waited for
    double cpu_s = 0;         // user and system CPU seconds
    double peak_rss_mb = 0;   // largest resident set
};
BenchProcessEnd bench_wait(pid_t pid);

// The median of a benchmark's rounds (the mean of the two middle values for an
// even count); -1 when there is none, which reads as "not measured".
double bench_median(std::vector<double> values);

// "load 3.51 3.98 5.33 on 8 cores": the 1, 5 and 15 minute load averages.
std::string bench_load_text();
