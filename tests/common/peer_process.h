// Starts a test peer (a Python script under tests/peers/, or a Node one: .mjs/.js) that binds a free
// loopback port and prints it on its first line of output; stops it on scope exit.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vxtest {

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Runs /usr/bin/python3 tests/peers/<script> (node for .mjs and .js) with args and waits (at most
    // wait_ms) for the port line. False when the peer did not come up. The bound
    // is generous: a loaded machine can take many seconds to start Python and
    // GStreamer, and the wait ends as soon as the line comes.
    bool start(const std::string& script, const std::vector<std::string>& args = {}, int wait_ms = 60000);
    void stop();
    // Sends sig to the peer (SIGSTOP / SIGCONT to freeze and thaw it); false when none runs.
    bool signal(int sig);

    int port() const { return port_; }
    // The peer's process id (to stop and continue it), -1 when not running.
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace vxtest
