// Statistics monitor: round-trip time and traffic of the session's connection.
#include "p2p/session/p2p_stats_monitor.h"

#include "p2p/rtc/rtc_peer.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_workers.h"
#include "p2p/session/p2p_rtc_peer.h"

#include <algorithm>
#include <condition_variable>

namespace {

// A sampling thread reads the current connection's statistics, turns the growth of its byte
// counters into smoothed rates and publishes the figures as atomics that other threads read
// without a lock. Heartbeat round trips fill in the latency until the connection reports its own.
// Starting first ends the previous thread, so one sampler runs at a time.
constexpr int kSampleMs = 500;
constexpr double kMinElapsedS = 0.05;
constexpr double kRateCapKbps = 200000;

} // namespace

double p2pSmoothedKbps(uint64_t bytes, double elapsed_s, double average, bool* has_average)
{
    // 12500 bytes in 0.5 s give 200 kbit/s; with an average of 100 the result is 0.85 * 100 + 0.15
    // * 200 = 115. The first sample is returned unsmoothed.
    const double rate = std::min(static_cast<double>(bytes) * 8.0 / 1000.0 / elapsed_s, kRateCapKbps);
    if (*has_average)
        return 0.85 * average + 0.15 * rate;
    *has_average = true;
    return rate;
}

P2PStatsMonitor::P2PStatsMonitor(P2PClock* clock, std::function<std::shared_ptr<RtcPeer>()> connection)
    : clock_(clock),
      connection_(std::move(connection))
{
}

void P2PStatsMonitor::start(const std::weak_ptr<void>& owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the join, or the old loop would keep running and the join would not return.
    running_.store(false);
    p2pEndThread(thread_);
    if (owner.expired())
        return;
    running_.store(true);
    thread_ = std::thread([this, owner] {
        // The strong reference lasts for the whole run, so the owner cannot be destroyed under the
        // loop.
        if (std::shared_ptr<void> hold = owner.lock())
            run();
    });
}

void P2PStatsMonitor::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_.store(false);
    p2pEndThread(thread_);
}

void P2PStatsMonitor::run()
{
    // Reads only the facade's snapshot: never waits on a library thread.
    int64_t last = clock_->nowMs();
    uint64_t lastRx = 0;
    uint64_t lastTx = 0;
    double avgRx = 0;
    double avgTx = 0;
    bool hasRx = false;
    bool hasTx = false;
    bool based = false;
    while (running_.load()) {
        std::shared_ptr<RtcPeer> pc = connection_();
        if (!pc)
            return;
        pc->requestStats();
        const RtcStats stats = pc->lastStats();
        if (stats.valid && stats.rtt_ms > 0) {
            rttMs_.store(stats.rtt_ms);
            connectionRttKnown_.store(true);
        }
        const int64_t now = clock_->nowMs();
        const double elapsed = static_cast<double>(now - last) / 1000.0;
        if (stats.valid && elapsed >= kMinElapsedS) {
            // The first sample, or a counter that went backwards, only sets the base: the unsigned
            // subtraction below would wrap to a huge rate.
            if (!based || stats.bytes_received < lastRx || stats.bytes_sent < lastTx) {
                based = true; // a new connection restarted its counters
            } else {
                avgRx = p2pSmoothedKbps(stats.bytes_received - lastRx, elapsed, avgRx, &hasRx);
                avgTx = p2pSmoothedKbps(stats.bytes_sent - lastTx, elapsed, avgTx, &hasTx);
                rxKbps_.store(avgRx);
                txKbps_.store(avgTx);
            }
            lastRx = stats.bytes_received;
            lastTx = stats.bytes_sent;
        }
        // Dropped before the wait so the monitor does not keep a replaced connection alive while
        // it sleeps.
        pc.reset();
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock<std::mutex> lock(mutex);
        clock_->waitFor(lock, never, kSampleMs, [this] { return !running_.load(); });
        last = now;
    }
}

void P2PStatsMonitor::noteHeartbeatRoundTrip(int64_t sentAtMs)
{
    // Once run() has stored a connection round trip, heartbeats no longer change the figure.
    if (sentAtMs < 0 || connectionRttKnown_.load())
        return;
    const int64_t elapsed = clock_->nowMs() - sentAtMs;
    // A round trip within the clock's millisecond counts as half of it: known, and short.
    rttMs_.store(elapsed > 0 ? static_cast<double>(elapsed) : 0.5);
}

void p2p_start_stats_monitor(P2PRtcPeer* peer)
{
    if (peer)
        peer->stats_.start(peer->weak_from_this());
}

void p2p_stop_stats_monitor(P2PRtcPeer* peer)
{
    if (peer)
        peer->stats_.stop();
}
