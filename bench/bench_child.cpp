/*
 * Runs one peer process at a time and hands its standard output to the benchmark line by line.
 * start() forks the peer and keeps its pid and the pipe's read end; line() collects bytes in
 * pending_ and cuts lines from it. Either wait() or stop() reaps the process and closes the pipe,
 * and start() calls stop() first, so an object can be reused. After drainInBackground() the pipe
 * belongs to a detached thread.
 */
#include "bench/bench_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

bool BenchChild::start(std::vector<std::string> argv)
{
    stop();
    int out[2];
    // Both pipe ends close on exec, while the copy that dup2 puts on descriptor 1 stays open in
    // the peer.
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0)
        return false;
    pid_ = fork();
    if (pid_ < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid_ == 0) {
        // A benchmark that dies leaves no peer running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        std::vector<char*> cargv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execvp(cargv[0], cargv.data());
        // A failed exec shows only here: start() has already returned true in the parent, line()
        // then comes back empty and wait() gives 127.
        _exit(127);
    }
    // With its own write end still open, the parent would never see end of file when the peer
    // exits.
    close(out[1]);
    fd_ = out[0];
    pending_.clear();
    return true;
}

bool BenchChild::startScript(const std::string& peersDir, const std::string& script, const std::vector<std::string>& args)
{
    const bool node = script.size() > 4 && script.compare(script.size() - 4, 4, ".mjs") == 0;
    std::vector<std::string> argv = {node ? (access("/usr/bin/node", X_OK) == 0 ? "node" : "nodejs") : "/usr/bin/python3",
        peersDir + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(std::move(argv));
}

std::string BenchChild::line(int waitMs)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        // One read may bring several lines: "8554\nready\n" gives "8554" now and leaves "ready\n"
        // for the next call.
        const size_t at = pending_.find('\n');
        if (at != std::string::npos) {
            std::string l = pending_.substr(0, at);
            pending_.erase(0, at + 1);
            return l;
        }
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // The limit covers the whole call, not each poll: with waitMs 20000 and 1500 ms spent,
        // 18500 remain.
        const int left = waitMs - static_cast<int>(spent);
        pollfd pfd{fd_, POLLIN, 0};
        if (fd_ < 0 || left <= 0 || poll(&pfd, 1, left) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

void BenchChild::drainInBackground()
{
    const int fd = fd_;
    // Giving up fd_ keeps closeFd() from closing a descriptor the thread still reads. The thread
    // captures only the number, so it may outlive this object.
    fd_ = -1;
    pending_.clear();
    if (fd < 0)
        return;
    std::thread([fd] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }).detach();
}

int BenchChild::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the pid may be reused by the system; clearing it keeps stop() from signalling
    // another process.
    pid_ = -1;
    closeFd();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BenchChild::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    closeFd();
}

void BenchChild::closeFd()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}
