// Child process runs with a time limit, output capture and peak memory.
#include "tests/common/child_run.h"

#include "tests/common/test_util.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vxtest {

ChildRun run_child(const std::vector<std::string>& args, int limit_ms)
{
    ChildRun run;
    if (args.empty())
        return run;
    TempDir dir;
    // Output goes to files, not pipes: the parent reads nothing until the child has ended, and a
    // full pipe would block a child that prints a lot.
    std::string out_file = dir.file("out");
    std::string err_file = dir.file("err");
    // argv points into these strings, so copy must stay alive and unchanged until the exec.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        // Status 126 means the redirection files could not be opened, 127 that the exec failed.
        // _exit keeps the child from running the test process's exit handlers.
        if (out < 0 || err < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int wstatus = 0;
    struct rusage usage = {};
    for (;;) {
        pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return run;
        // The killed flag limits this to one signal. The loop then goes on until wait4 reaps the
        // child, which also fills in usage.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limit_ms) && !run.killed) {
            run.killed = true;
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_rss_kb = usage.ru_maxrss;
    // A child ended by a signal, such as the SIGKILL above, keeps status -1.
    if (WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    return run;
}

int wait_child(int pid, int* wstatus, int limit_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        const pid_t done = waitpid(pid, wstatus, WNOHANG);
        // Zero means still running; the pid and -1 both end the wait.
        if (done != 0)
            return done;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait has no time limit of its own.
            return waitpid(pid, wstatus, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vxtest
