// The heartbeat of a session's control channel.
#include "p2p/session/p2p_heartbeat.h"

#include "base/sys_log.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_workers.h"

namespace {

// One thread looks up the control channel on each pass, sends a PING if it is open, and sleeps for
// a time chosen by the outcome. start() and stop() steer it through running_. Only stop() clears
// that flag, so a loop that ended with its session still needs a stop() before the next start().
constexpr int kPingIntervalMs = 2000;
constexpr int kPingRetryMs = 500;
constexpr int kChannelPollMs = 200;

} // namespace

P2PHeartbeat::P2PHeartbeat(SessionView session)
    : session_(std::move(session))
{
}

void P2PHeartbeat::start(const std::function<std::shared_ptr<void>()>& keepAlive)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_.sessionRunning() || running_.exchange(true))
        return;
    p2pEndThread(thread_);
    std::shared_ptr<void> hold = keepAlive();
    thread_ = std::thread([this, hold] { run(); });
}

void P2PHeartbeat::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_.store(false);
    {
        // Passing through the wait lock after clearing running_ means the thread has either yet to
        // test the flag or is already waiting, so the notify cannot fall between its test and its
        // sleep.
        std::lock_guard<std::mutex> wait(waitMutex_);
    }
    wake_.notify_all();
    p2pEndThread(thread_);
}

void P2PHeartbeat::run()
{
    log_ios_print(LL_INFO, "[P2P-CLIENT][HEALTH] Heartbeat STARTED\r\n");
    auto keepGoing = [this] { return running_.load() && session_.sessionRunning(); };
    while (keepGoing()) {
        int waitMs = kChannelPollMs;
        std::shared_ptr<RtcChannel> channel = session_.controlChannel();
        if (channel && channel->isOpen()) {
            if (rtcSent(channel->sendText("PING"))) {
                session_.pingSent();
                log_ios_print(LL_DEBUG, "[P2P-CLIENT][HEALTH] PING TX\r\n");
                waitMs = kPingIntervalMs;
            } else {
                log_ios_print(LL_WARN, "[P2P-CLIENT][HEALTH] PING send failed\r\n");
                waitMs = kPingRetryMs;
            }
        }
        // Let go before the sleep, so a waiting heartbeat does not keep a replaced channel alive.
        channel.reset();
        std::unique_lock<std::mutex> lock(waitMutex_);
        session_.clock->waitFor(lock, wake_, waitMs, [&] { return !keepGoing(); });
    }
    log_ios_print(LL_INFO, "[P2P-CLIENT][HEALTH] Heartbeat EXIT\r\n");
}
