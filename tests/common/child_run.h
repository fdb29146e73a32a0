// Runs a program as a child process with a wall-clock limit and reports how it
// ended: exit status, output, time taken and peak memory (the hostile-peer tests
// bound each mode's time and memory with it).
#pragma once

#include <string>
#include <vector>

namespace vxtest {

struct ChildRun {
    int status = -1;           // exit status; -1 when it did not exit normally
    bool killed = false;       // still running at the limit, then killed
    std::string out;
    std::string err;
    double seconds = 0;        // wall time until it ended
    long peak_rss_kb = 0;      // peak resident memory of the child (wait4)
};

// Runs argv[0] with argv (standard input from /dev/null) and waits at most
// limit_ms; a child still running then is killed with SIGKILL.
ChildRun run_child(const std::vector<std::string>& argv, int limit_ms);

// Waits for a forked child like waitpid, but at most limit_ms: a child still running
// then (a forked copy of a threaded process can hang on a lock another thread held at
// the fork) is killed with SIGKILL and reaped. Returns pid once reaped, -1 on error.
int wait_child(int pid, int* wstatus, int limit_ms);

} // namespace vxtest
