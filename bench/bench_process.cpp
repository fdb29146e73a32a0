// Running the benchmarks' reference programs and measuring processes.
#include "bench/bench_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void exec_child(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet)
{
    // Runs in the forked child and never returns. putenv keeps the pointer it is given, so the
    // strings in env must stay alive until the exec.
    for (const std::string& entry : env)
        putenv(const_cast<char*>(entry.c_str()));
    if (quiet) {
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

int bench_run(const std::vector<std::string>& args)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    // The program inherits the benchmark's output and is looked up in PATH; one that cannot be run
    // gives 127.
    if (pid == 0)
        exec_child(args, {}, false);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t bench_start(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    pid_t pid = fork();
    // The parent gets the pid at once and has to reap it with bench_wait(). A program that could
    // not be executed shows up there as status 127.
    if (pid == 0)
        exec_child(args, env, true);
    return pid < 0 ? -1 : pid;
}

double bench_process_cpu_s(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr)
        return -1;
    char line[1024];
    const bool read = fgets(line, sizeof(line), f) != nullptr;
    fclose(f);
    if (!read)
        return -1;
    // Fields after the command name (which may hold spaces) start past its ')'.
    const char* p = line;
    // The last ')' counts, since the name itself may contain one: in "7 (a) b) S 1" the fields
    // start at " S 1".
    for (const char* q = line; *q != '\0'; ++q)
        if (*q == ')')
            p = q + 1;
    unsigned long utime = 0;
    unsigned long stime = 0;
    // Skips the state and the ten numbers after it, fields 3 to 13, to reach user and system time
    // in fields 14 and 15.
    if (sscanf(p, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    // The kernel counts in clock ticks: 250 + 50 ticks at 100 per second are 3.0 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

BenchProcessEnd bench_wait(pid_t pid)
{
    BenchProcessEnd end;
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add up all children
    // reaped so far.
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.cpu_s = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives the peak in KiB, so 51200 becomes 50.
    end.peak_rss_mb = double(usage.ru_maxrss) / 1024.0;
    return end;
}

std::vector<std::string> bench_copy_client_args(int port, const std::string& mount)
{
    // Receives the stream without decoding it and discards the packets. mount follows the port
    // directly, so it must begin with a slash.
    return {"ffmpeg", "-nostdin", "-v", "quiet", "-rtsp_transport", "tcp", "-i",
        "rtsp://127.0.0.1:" + std::to_string(port) + mount, "-c", "copy", "-f", "null", "-"};
}

std::string bench_load_text()
{
    double one = 0, five = 0, fifteen = 0;
    FILE* f = fopen("/proc/loadavg", "r");
    if (f == nullptr || fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) != 3) {
        if (f != nullptr)
            fclose(f);
        return "load unknown";
    }
    fclose(f);
    char text[96];
    snprintf(text, sizeof(text), "load %.2f %.2f %.2f on %ld cores", one, five, fifteen, sysconf(_SC_NPROCESSORS_ONLN));
    return text;
}

double bench_thread_cpu_s()
{
    // Counts the calling thread alone, so both readings of a difference must be taken on the same
    // thread.
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double bench_median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    // values is the function's own copy, so sorting leaves the caller's order of runs as it was.
    std::sort(values.begin(), values.end());
    // With five values both indexes are 2, the middle one; with four they are 1 and 2, and the
    // result is their mean.
    return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

bool bench_goal_met(double ratio, double goal, BenchGoal kind)
{
    // A negative ratio means not measured. Without this check -1 would pass every AtMost goal.
    if (ratio < 0)
        return false;
    return kind == BenchGoal::AtMost ? ratio <= goal : ratio >= goal;
}

std::string bench_ratio_text(double ratio, double goal, BenchGoal kind)
{
    char text[128];
    const char* sign = kind == BenchGoal::AtMost ? "<=" : ">=";
    if (ratio < 0)
        snprintf(text, sizeof(text), "ratio not measured (goal %s %.2f)", sign, goal);
    else
        snprintf(text, sizeof(text), "ratio %.2f (goal %s %.2f: %s)", ratio, sign, goal,
            bench_goal_met(ratio, goal, kind) ? "met" : "MISSED");
    return text;
}

void bench_print_ratio(const std::string& what, double ratio, double goal, BenchGoal kind)
{
    printf("%s: %s | %s\n", what.c_str(), bench_ratio_text(ratio, goal, kind).c_str(), bench_load_text().c_str());
    // Flushed so that each result appears at once even when the output goes to a pipe or file.
    fflush(stdout);
}

void bench_print_round(const char* what, int round, double ours, double reference)
{
    // A negative time marks a side that did not measure. Rounds count from 0 but print from 1, and
    // the text names ours as first in even rounds, so the caller must alternate the same way.
    if (ours < 0 || reference < 0)
        printf("  %s round %d: %s did not measure | %s\n", what, round + 1, ours < 0 && reference < 0 ? "neither side" : ours < 0 ? "ours" : "the reference",
            bench_load_text().c_str());
    else
        printf("  %s round %d (%s first): ours %.3f, reference %.3f, ratio %.2f | %s\n", what, round + 1,
            round % 2 == 0 ? "ours" : "reference", ours, reference, reference > 0 ? ours / reference : -1.0,
            bench_load_text().c_str());
    fflush(stdout);
}
