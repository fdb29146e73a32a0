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

extern char** environ;

namespace vxtest {

namespace {

// The first executable PROGRAM in $PATH; empty when none.
std::string find_on_path(const char* program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

} // namespace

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
    const bool is_node = path.ends_with(".mjs") || path.ends_with(".js");
    std::string program = is_node ? find_on_path("node") : "/usr/bin/python3";
    if (program.empty()) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    std::vector<std::string> argv_text = is_node ? std::vector<std::string>{program, path}
                                                 : std::vector<std::string>{program, "-u", path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Tests give each case a private HOME, so GStreamer would rebuild its plugin
    // registry at every peer start; one registry for the build serves them all
    // (GStreamer replaces the file atomically).
    std::vector<std::string> env_text;
    bool has_registry = false;
    for (char** e = environ; *e; ++e) {
        env_text.emplace_back(*e);
        has_registry = has_registry || env_text.back().starts_with("GST_REGISTRY_1_0=");
    }
    if (!has_registry)
        env_text.emplace_back("GST_REGISTRY_1_0=" VX_TEST_BINARY_DIR "/gst-registry.bin");
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Everything is made before the fork: the test process has other threads (the
    // WebRTC runtime's among them), and the child may only make calls that take no
    // lock one of them could have held at the fork, until exec.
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
        execve(argv[0], argv.data(), envp.data());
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
