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
// CPU seconds the calling thread has used so far (its own CPU clock, which the
// machine's load barely moves).
double bench_thread_cpu_s();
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

// Every benchmark's result line: what was measured, its ratio beside the goal and
// whether the goal was met, and the load at that moment, e.g.
//   "sub16 CPU per picture: ratio 1.14 (goal <= 1.20: met) | load 3.51 3.98 5.33 on 8 cores"
// A ratio below 0 (a side that did not run) prints as not measured. The goal's
// direction: AtMost for costs and times, AtLeast for rates.
enum class BenchGoal { AtMost, AtLeast };
bool bench_goal_met(double ratio, double goal, BenchGoal kind = BenchGoal::AtMost);
// "ratio 1.14 (goal <= 1.20: met)"
std::string bench_ratio_text(double ratio, double goal, BenchGoal kind = BenchGoal::AtMost);
void bench_print_ratio(const std::string& what, double ratio, double goal, BenchGoal kind = BenchGoal::AtMost);

// Alternating rounds of two sides measured alike (a time, a CPU figure): round i
// runs ours first when i is even and the reference first when it is odd, so a
// change of the machine's load falls on both. Each round's pair is printed with
// its ratio and the load; a side returning < 0 failed, and that round is left out
// of the medians (ok: at least one round measured both). The figures are in the
// caller's unit.
struct BenchRounds {
    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> ratios; // per round, ours / reference
    bool ok = false;            // some round measured both sides
    double oursMedian() const { return bench_median(ours); }
    double referenceMedian() const { return bench_median(reference); }
    // The median of the rounds' own ratios: each round's two sides ran under the
    // same load, so this is steadier than the ratio of the two medians.
    double ratioMedian() const { return bench_median(ratios); }
};
template <typename Ours, typename Reference>
BenchRounds bench_alternate(const char* what, int rounds, Ours&& ours, Reference&& reference);
void bench_print_round(const char* what, int round, double ours, double reference);

template <typename Ours, typename Reference>
BenchRounds bench_alternate(const char* what, int rounds, Ours&& ours, Reference&& reference)
{
    BenchRounds r;
    for (int i = 0; i < rounds; ++i) {
        double a = -1;
        double b = -1;
        if (i % 2 == 0) {
            a = ours();
            b = reference();
        } else {
            b = reference();
            a = ours();
        }
        bench_print_round(what, i, a, b);
        if (a < 0 || b <= 0)
            continue;
        r.ours.push_back(a);
        r.reference.push_back(b);
        r.ratios.push_back(a / b);
    }
    r.ok = !r.ratios.empty();
    return r;
}
