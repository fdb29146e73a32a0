// The statistics monitor of a session: every 500 ms of the session's clock it reads
// the facade's last statistics and publishes the round-trip time and smoothed
// traffic rates. Started when the connection comes up, stopped when it falls.
//
// Lock: its start/stop lock serialises start and stop (the thread is joined under
// it); the figures are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class P2PClock;
class RtcPeer;

// One rate sample: bytes over elapsed seconds in kbit/s, capped at 200000, and the
// 0.85/0.15 smoothing. Returns the new average; *has_average becomes true.
double p2pSmoothedKbps(uint64_t bytes, double elapsed_s, double average, bool* has_average);

class P2PStatsMonitor {
public:
    // connection: the session's current connection, or none (the monitor ends).
    P2PStatsMonitor(P2PClock* clock, std::function<std::shared_ptr<RtcPeer>()> connection);
    P2PStatsMonitor(const P2PStatsMonitor&) = delete;
    P2PStatsMonitor& operator=(const P2PStatsMonitor&) = delete;

    // Ends a running monitor, then starts one while owner (the session) lives; the
    // thread holds owner while it runs.
    void start(const std::weak_ptr<void>& owner);
    // Ends the thread and joins it (lets it go when it is the caller).
    void stop();
    bool running() const { return running_.load(); }

    // A PONG came for the PING sent at sentAtMs (-1 none): until the connection
    // reports its own, the heartbeat's round trip stands for the latency.
    void noteHeartbeatRoundTrip(int64_t sentAtMs);

    // 0 while nothing was measured.
    double rttMs() const { return rttMs_.load(); }
    double rxKbps() const { return rxKbps_.load(); }
    double txKbps() const { return txKbps_.load(); }

private:
    void run();

    P2PClock* const clock_;
    const std::function<std::shared_ptr<RtcPeer>()> connection_;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<double> rttMs_{0};
    std::atomic<bool> connectionRttKnown_{false};
    std::atomic<double> rxKbps_{0};
    std::atomic<double> txKbps_{0};
};
