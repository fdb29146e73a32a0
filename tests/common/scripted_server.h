// A loopback TCP server for byte-exact protocol tests: for each connection it
// reads the request head, then writes a scripted list of segments with pauses
// between them, and closes (or holds the connection open).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxtest {

struct ScriptStep {
    std::string bytes; // written as one send
    int pause_ms = 0;  // then this pause
};

class ScriptedServer {
public:
    // Serves every connection with the same script. With hold_open the
    // connection stays open after the script until the server stops.
    explicit ScriptedServer(std::vector<ScriptStep> script, bool hold_open = false);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    // Request heads received so far, in order.
    std::vector<std::string> requests();
    // Bytes the client sent on held connections after the script, in order.
    std::string received();

private:
    void serve();

    std::vector<ScriptStep> script_;
    bool hold_open_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::string> requests_;
    std::string received_;
    std::mutex mutex_;
};

} // namespace vxtest
