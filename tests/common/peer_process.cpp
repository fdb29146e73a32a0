// Test peers as child processes on free loopback ports.
#include "tests/common/peer_process.h"

#include "tests/common/test_util.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const std::string& script, const std::vector<std::string>& args, int wait_ms)
{
    stop();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    std::string path = source_dir() + "/tests/peers/" + script;
    // Node scripts (the WebRTC peers, with their packages beside them) run on the
    // node found on PATH; the rest on Debian's Python, which sees python3-gi.
    const bool is_node = path.size() > 4 && (path.ends_with(".mjs") || path.ends_with(".js"));
    std::vector<std::string> argv_text = is_node ? std::vector<std::string>{"node", path}
                                                 : std::vector<std::string>{"/usr/bin/python3", "-u", path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // A test that dies takes its peers with it: an orphaned peer would keep the
        // test's output open and CTest would wait for it without end.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], 1);
        // Tests give each case a private HOME, so GStreamer would rebuild its plugin
        // registry at every peer start; one registry for the build serves them all
        // (GStreamer replaces the file atomically).
        setenv("GST_REGISTRY_1_0", VX_TEST_BINARY_DIR "/gst-registry.bin", 0);
        std::vector<char*> argv;
        for (auto& a : argv_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (is_node)
            execvp(argv[0], argv.data());
        else
            execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    pid_ = pid;

    std::string line;
    bool have_line = false;
    while (!have_line) {
        struct pollfd pfd = {out[0], POLLIN, 0};
        int r = poll(&pfd, 1, wait_ms);
        if (r <= 0)
            break;
        char c;
        ssize_t n = read(out[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            have_line = true;
        else
            line += c;
    }
    close(out[0]);
    port_ = have_line ? atoi(line.c_str()) : 0;
    if (port_ <= 0) {
        stop();
        return false;
    }
    return true;
}

void PeerProcess::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT); // a stopped peer acts on SIGTERM only once it runs
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    port_ = 0;
}

bool PeerProcess::signal(int sig)
{
    return pid_ > 0 && kill(pid_, sig) == 0;
}

} // namespace vxtest
