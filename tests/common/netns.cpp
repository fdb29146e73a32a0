// Private network namespaces for multicast tests, built and removed with `ip`.
#include "tests/common/netns.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {
namespace {

// Names are built as prefix, process id, '-', counter and role, for example vxt4321-0c. The stale
// sweep reads the process id back out of the name, so both places must keep to this form.
constexpr char kPrefix[] = "vxt";
std::atomic<int> g_counter{0};

const char* ip_program()
{
    // execv does not search PATH, so a full path is needed.
    static const char* const kPaths[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};
    for (const char* path : kPaths) {
        if (access(path, X_OK) == 0)
            return path;
    }
    return nullptr;
}

// The pointers refer to the strings in args, which must outlive the result and stay unchanged. The
// closing null is the end mark execv requires.
std::vector<char*> c_argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Namespaces named after a process that no longer exists were left by a test
// that crashed; they are removed before new ones are made.
void remove_stale_namespaces()
{
    DIR* dir = opendir("/run/netns");
    if (dir == nullptr)
        return;
    // Names are collected first and deleted after closedir, so the directory does not change while
    // it is being read.
    std::vector<std::string> stale;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0)
            continue;
        char* end = nullptr;
        long pid = strtol(name + sizeof(kPrefix) - 1, &end, 10);
        // "vxt4321-0c" gives 4321 and stops at '-'. A name without a positive number directly
        // followed by '-' is not one of ours and is left alone.
        if (pid <= 0 || end == nullptr || *end != '-')
            continue;
        // Signal 0 only asks whether the process exists. Other errors, such as EPERM for another
        // user's process, do not prove it gone, so only ESRCH counts.
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    closedir(dir);
    for (const auto& name : stale)
        run_ip({"netns", "del", name});
}

// Adds a namespace named after this process; *name stays empty on failure.
bool add_netns(std::string* name, const char* role)
{
    // The counter keeps names apart when one process makes several namespaces, and it moves on
    // even if adding one fails.
    std::string candidate = std::string(kPrefix) + std::to_string(getpid()) + "-"
        + std::to_string(g_counter++) + role;
    if (!run_ip({"netns", "add", candidate}))
        return false;
    *name = candidate;
    return true;
}

void del_netns(std::string* name)
{
    // An empty name means nothing was created. Clearing it afterwards makes a second call do
    // nothing.
    if (!name->empty())
        run_ip({"netns", "del", *name});
    name->clear();
}

} // namespace

std::string netns_skip_reason()
{
    if (geteuid() != 0)
        return "network namespaces need root";
    if (ip_program() == nullptr)
        return "the `ip` program (iproute2) is missing";
    return "";
}

bool run_ip(const std::vector<std::string>& args)
{
    const char* program = ip_program();
    if (program == nullptr)
        return false;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::vector<char*> argv = c_argv(all);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped and its
    // result would be lost.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

LoopbackNetns::~LoopbackNetns()
{
    del_netns(&name_);
}

bool LoopbackNetns::create()
{
    remove_stale_namespaces();
    // name_ is set as soon as the namespace exists, so the destructor removes it even when a later
    // step fails.
    if (!add_netns(&name_, "l"))
        return false;
    // The link must be up first, since the kernel refuses a route over a device that is down.
    return run_ip({"-n", name_, "link", "set", "lo", "up", "multicast", "on"})
        && run_ip({"-n", name_, "route", "add", "239.0.0.0/8", "dev", "lo"});
}

VethNetns::~VethNetns()
{
    del_netns(&client_);
    del_netns(&responder_);
}

bool VethNetns::create()
{
    remove_stale_namespaces();
    // If the second namespace fails, client_ is already set and the destructor still removes the
    // first.
    if (!add_netns(&client_, "c") || !add_netns(&responder_, "r"))
        return false;
    // The pair is made inside the client namespace with its peer placed
    // straight into the responder's, so no interface ever appears on the host.
    // Link-local addresses are fixed and skip duplicate detection.
    const struct {
        const std::string& ns;
        const char* ifname;
        const char* ipv4;
        const char* ipv6;
    } ends[] = {
        {client_, CLIENT_IF, "192.0.2.2/24", "fe80::2/64"},
        {responder_, RESPONDER_IF, "192.0.2.1/24", "fe80::1/64"},
    };
    if (!run_ip({"-n", client_, "link", "add", CLIENT_IF, "type", "veth", "peer", "name", RESPONDER_IF,
            "netns", responder_}))
        return false;
    // Order matters for each end: automatic link-local addresses are turned off before the link
    // comes up, so only the fixed one exists, and the route comes last because it needs the link
    // up.
    for (const auto& end : ends) {
        if (!run_ip({"-n", end.ns, "link", "set", "lo", "up"})
            || !run_ip({"-n", end.ns, "link", "set", end.ifname, "addrgenmode", "none"})
            || !run_ip({"-n", end.ns, "addr", "add", end.ipv4, "dev", end.ifname})
            || !run_ip({"-n", end.ns, "addr", "add", end.ipv6, "dev", end.ifname, "nodad"})
            || !run_ip({"-n", end.ns, "link", "set", end.ifname, "multicast", "on", "up"})
            || !run_ip({"-n", end.ns, "route", "add", "239.0.0.0/8", "dev", end.ifname}))
            return false;
    }
    return true;
}

ThreadInNetns::ThreadInNetns(const std::string& name)
{
    // A network namespace belongs to a thread, not the whole process, hence thread-self. The
    // descriptor is taken before the move, as it is the way back.
    saved_fd_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (saved_fd_ < 0)
        return;
    std::string path = "/run/netns/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ok_ = setns(fd, CLONE_NEWNET) == 0;
    // The thread's membership keeps the namespace in use, so the descriptor is no longer needed.
    close(fd);
}

ThreadInNetns::~ThreadInNetns()
{
    if (saved_fd_ >= 0) {
        // setns moves only the calling thread, so the object must be destroyed on the thread that
        // made it. Nothing is moved back if the constructor's move failed.
        if (ok_ && setns(saved_fd_, CLONE_NEWNET) != 0)
            abort(); // a test thread left in a private namespace would mislead every later test
        close(saved_fd_);
    }
}

NetnsProcess::~NetnsProcess()
{
    stop();
}

bool NetnsProcess::start(const std::string& netns, const std::vector<std::string>& argv_in)
{
    // Ends any earlier child first, so one object can be started repeatedly.
    stop();
    const char* program = ip_program();
    if (program == nullptr)
        return false;
    int in[2], out[2];
    // Close-on-exec keeps the child from holding the parent's pipe ends; with its own copy of the
    // input's write end it would never see end of input. The dup2 copies on 0 and 1 lack the flag
    // and survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    std::vector<std::string> all = {program, "netns", "exec", netns};
    all.insert(all.end(), argv_in.begin(), argv_in.end());
    pid_t pid = fork();
    if (pid < 0) {
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        std::vector<char*> argv = c_argv(all);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops the child's ends, so that reading reports the end of output once the child
    // side has closed.
    close(in[0]);
    close(out[1]);
    pid_ = pid;
    in_fd_ = in[1];
    out_fd_ = out[0];
    return true;
}

bool NetnsProcess::read_line(std::string* line, int wait_ms)
{
    for (;;) {
        // Bytes after the newline stay in pending_ for the next call: after reading "a\nb\nc", two
        // calls return "a" and "b" without another read, and "c" waits for its newline.
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            *line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return true;
        }
        if (out_fd_ < 0)
            return false;
        struct pollfd pfd = {out_fd_, POLLIN, 0};
        // wait_ms applies to each poll, so a line arriving in pieces can take longer in total.
        if (poll(&pfd, 1, wait_ms) <= 0)
            return false;
        char chunk[4096];
        ssize_t n = read(out_fd_, chunk, sizeof(chunk));
        if (n <= 0)
            return false;
        pending_.append(chunk, size_t(n));
    }
}

bool NetnsProcess::wait_for(const std::string& expected, int wait_ms)
{
    std::string line;
    // Lines before the match are consumed and dropped, and each one read starts a new wait.
    while (read_line(&line, wait_ms)) {
        if (line == expected)
            return true;
    }
    return false;
}

bool NetnsProcess::write_line(const std::string& line)
{
    if (in_fd_ < 0)
        return false;
    std::string text = line + "\n";
    return write(in_fd_, text.data(), text.size()) == ssize_t(text.size());
}

int NetnsProcess::wait_exit(int wait_ms)
{
    // Closing the pipe gives a child that reads its input the end of file it may be waiting for.
    // write_line returns false from here on.
    if (in_fd_ >= 0) {
        close(in_fd_);
        in_fd_ = -1;
    }
    if (pid_ <= 0)
        return -1;
    // With wait_ms 0 the child is still checked once. After a timeout pid_ is kept, so stop() can
    // still end the child.
    for (int waited = 0; waited <= wait_ms; waited += 10) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10000);
    }
    return -1;
}

void NetnsProcess::stop()
{
    if (in_fd_ >= 0) {
        close(in_fd_);
        in_fd_ = -1;
    }
    if (pid_ > 0) {
        // `ip netns exec` replaces itself with the program, so the signal reaches the program
        // directly.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (out_fd_ >= 0) {
        close(out_fd_);
        out_fd_ = -1;
    }
    // Leftover output must not show up as the first lines of the next child.
    pending_.clear();
}

} // namespace vxtest
