// A peer program run by a benchmark with its standard output on a pipe (standard
// error to /dev/null): the node stand-ins and the Python peers of tests/peers. It
// dies with the benchmark and is ended with the object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class BenchChild {
public:
    BenchChild() = default;
    BenchChild(const BenchChild&) = delete;
    BenchChild& operator=(const BenchChild&) = delete;
    ~BenchChild() { stop(); }

    // Runs argv as it stands; false when it could not be started.
    bool start(std::vector<std::string> argv);
    // Runs peersDir/script with node (".mjs") or Debian's Python (otherwise).
    bool startScript(const std::string& peersDir, const std::string& script, const std::vector<std::string>& args);
    // The next line of its output; empty when none came within waitMs or it ended.
    std::string line(int waitMs = 20000);
    // Reads and drops the rest of its output on a thread of its own, so a chatty
    // peer never stops on a full pipe; line() gives nothing afterwards.
    void drainInBackground();
    // Its exit status once it ended by itself; -1 when it was killed.
    int wait();
    // SIGTERM, then waits for it.
    void stop();

private:
    void closeFd();
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
};
