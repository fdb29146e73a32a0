// Statistics monitor: round-trip time and traffic of the session's connection.
#include "p2p/session/p2p_stats_monitor.h"

#include <algorithm>

namespace {

constexpr int kSampleMs = 500;
constexpr double kMinElapsedS = 0.05;
constexpr double kRateCapKbps = 200000;

} // namespace

double p2pSmoothedKbps(uint64_t bytes, double elapsed_s, double average, bool* has_average)
{
    const double rate = std::min(static_cast<double>(bytes) * 8.0 / 1000.0 / elapsed_s, kRateCapKbps);
    if (*has_average)
        return 0.85 * average + 0.15 * rate;
    *has_average = true;
    return rate;
}

void p2p_start_stats_monitor(P2PRtcPeer* peer)
{
    if (!peer)
        return;
    std::lock_guard<std::mutex> lock(peer->statsMutex_);
    peer->statsRunning_.store(false);
    if (peer->statsThread_.joinable()) {
        if (peer->statsThread_.get_id() == std::this_thread::get_id())
            peer->statsThread_.detach();
        else
            peer->statsThread_.join();
    }
    std::weak_ptr<P2PRtcPeer> weak = peer->weak_from_this();
    if (weak.expired())
        return;
    peer->statsRunning_.store(true);
    peer->statsThread_ = std::thread([weak] {
        if (std::shared_ptr<P2PRtcPeer> self = weak.lock())
            self->statsLoop();
    });
}

void p2p_stop_stats_monitor(P2PRtcPeer* peer)
{
    if (!peer)
        return;
    std::lock_guard<std::mutex> lock(peer->statsMutex_);
    peer->statsRunning_.store(false);
    if (!peer->statsThread_.joinable())
        return;
    if (peer->statsThread_.get_id() == std::this_thread::get_id())
        peer->statsThread_.detach();
    else
        peer->statsThread_.join();
}

void P2PRtcPeer::statsLoop()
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
    while (statsRunning_.load()) {
        std::shared_ptr<RtcPeer> pc = getPeerConnection();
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
        pc.reset();
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock<std::mutex> lock(mutex);
        clock_->waitFor(lock, never, kSampleMs, [this] { return !statsRunning_.load(); });
        last = now;
    }
}

void P2PRtcPeer::noteHeartbeatRoundTrip()
{
    int64_t sentAt = -1;
    {
        std::lock_guard<std::mutex> lock(seamMutex_);
        if (!pingTimesMs_.empty())
            sentAt = pingTimesMs_.back();
    }
    if (sentAt < 0 || connectionRttKnown_.load())
        return;
    const int64_t elapsed = clock_->nowMs() - sentAt;
    // A round trip within the clock's millisecond counts as half of it: known, and short.
    rttMs_.store(elapsed > 0 ? static_cast<double>(elapsed) : 0.5);
}
