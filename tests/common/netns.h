// Private network namespaces for tests that send multicast: built with `ip`,
// uniquely named per process, removed when the object goes (also after a
// failed assertion), never touching the host's own interfaces.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vxtest {

// Empty when namespaces can be built here, else why not (not root, no `ip`).
std::string netns_skip_reason();

// Skips the running GoogleTest test when namespaces cannot be built here.
#define VX_SKIP_WITHOUT_NETNS()                                  \
    do {                                                         \
        std::string vx_netns_reason = vxtest::netns_skip_reason(); \
        if (!vx_netns_reason.empty())                            \
            GTEST_SKIP() << vx_netns_reason;                     \
    } while (0)

// Runs `ip` with args (no shell). True on exit status 0.
bool run_ip(const std::vector<std::string>& args);

// One namespace with only lo: up, multicast on and a route for 239.0.0.0/8 over
// it. Discovery opens no socket on loopback by itself, so probes there must
// name the interface address 127.0.0.1.
class LoopbackNetns {
public:
    LoopbackNetns() = default;
    ~LoopbackNetns();
    LoopbackNetns(const LoopbackNetns&) = delete;
    LoopbackNetns& operator=(const LoopbackNetns&) = delete;

    bool create();
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Two namespaces joined by a veth pair: "client" holds VETH_CLIENT_IF with
// VETH_CLIENT_IPV4, "responder" VETH_RESPONDER_IF with VETH_RESPONDER_IPV4
// (both /24 of the documentation range 192.0.2.0/24); each end has its IPv6
// link-local address (duplicate detection off, so it is usable at once),
// multicast on and a route for 239.0.0.0/8.
class VethNetns {
public:
    static constexpr const char* CLIENT_IF = "vxc0";
    static constexpr const char* RESPONDER_IF = "vxr0";
    static constexpr const char* CLIENT_IPV4 = "192.0.2.2";
    static constexpr const char* RESPONDER_IPV4 = "192.0.2.1";

    VethNetns() = default;
    ~VethNetns();
    VethNetns(const VethNetns&) = delete;
    VethNetns& operator=(const VethNetns&) = delete;

    bool create();
    const std::string& client() const { return client_; }
    const std::string& responder() const { return responder_; }

private:
    std::string client_;
    std::string responder_;
};

// Moves the calling thread into a namespace (threads it starts afterwards
// inherit it) and back into its own one when the object goes.
class ThreadInNetns {
public:
    explicit ThreadInNetns(const std::string& name);
    ~ThreadInNetns();
    ThreadInNetns(const ThreadInNetns&) = delete;
    ThreadInNetns& operator=(const ThreadInNetns&) = delete;

    bool ok() const { return ok_; }

private:
    int saved_fd_ = -1;
    bool ok_ = false;
};

// A child process run inside a namespace (`ip netns exec`), with a pipe to its
// standard input and one from its standard output.
class NetnsProcess {
public:
    NetnsProcess() = default;
    ~NetnsProcess();
    NetnsProcess(const NetnsProcess&) = delete;
    NetnsProcess& operator=(const NetnsProcess&) = delete;

    bool start(const std::string& netns, const std::vector<std::string>& argv);
    // Next line of output without its newline; false at end or after wait_ms.
    bool read_line(std::string* line, int wait_ms = 15000);
    // Reads lines until one equals expected; false when it does not come.
    bool wait_for(const std::string& expected, int wait_ms = 15000);
    bool write_line(const std::string& line);
    // Closes its input and waits for the exit; the exit status, or -1.
    int wait_exit(int wait_ms = 30000);
    void stop();

private:
    pid_t pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::string pending_;
};

} // namespace vxtest
