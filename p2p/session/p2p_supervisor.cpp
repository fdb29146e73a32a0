// Peer supervisor: the task queue, the health check and the restart back-off.
#include "p2p/session/p2p_supervisor.h"

#include "base/sys_log.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_rtc_peer.h"

#include <algorithm>

namespace {

constexpr int kCheckIntervalMs = 1000;
constexpr int kBackoffStartMs = 1000;
constexpr int kBackoffMaxMs = 15000;
constexpr int64_t kAnswerDeadlineMs = 5000;
constexpr int64_t kAnswerToIceMs = 20000;

} // namespace

P2PClientSupervisor::P2PClientSupervisor(P2PRtcPeer* peer, P2PClock* clock)
    : peer_(peer), clock_(clock), lastRestartMs_(clock->nowMs())
{
}

P2PClientSupervisor::~P2PClientSupervisor()
{
    requestExitAndWait();
    // Still joinable only when the last reference to the peer went on the
    // supervisor's own thread: that thread ends right after, touching nothing.
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (thread_.joinable())
        thread_.detach();
}

bool P2PClientSupervisor::start()
{
    if (started_.exchange(true))
        return true;
    std::shared_ptr<P2PRtcPeer> self = peer_ ? peer_->weak_from_this().lock() : nullptr;
    if (!self) {
        log_ios_print(LL_ERROR, "[SUP] Peer must be owned by shared_ptr before supervisor start.\r\n");
        started_.store(false);
        return false;
    }
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (thread_.joinable()) {
        if (isCurrentThread())
            thread_.detach();
        else
            thread_.join();
    }
    exitRequested_.store(false);
    thread_ = std::thread([this, self]() mutable {
        threadId_.store(std::this_thread::get_id());
        loop();
        log_ios_print(LL_INFO, "[SUP] Supervisor exit\r\n");
        // The peer's last reference may go here; its destructor then lets this
        // thread go instead of joining it.
        self.reset();
    });
    threadId_.store(thread_.get_id());
    return true;
}

bool P2PClientSupervisor::isCurrentThread() const
{
    return threadId_.load() == std::this_thread::get_id();
}

void P2PClientSupervisor::requestExitAndWait()
{
    exitRequested_.store(true);
    started_.store(false);
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        dropped.swap(tasks_);
    }
    dropped.clear();
    queueWake_.notify_all();
    // Asked by one of its own tasks (a permanent stop queued on it), the loop ends
    // once that task returns; the thread stays joinable, so a stop from outside or
    // the destructor still waits for the rest of that task. Letting it go here let
    // a tool return from main while the thread was still closing the connection.
    if (isCurrentThread())
        return;
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (thread_.joinable())
        thread_.join();
}

void P2PClientSupervisor::enqueueTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (exitRequested_.load())
            return;
        tasks_.push_back(std::move(task));
    }
    queueWake_.notify_one();
}

void P2PClientSupervisor::clearTasks()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        dropped.swap(tasks_);
    }
    dropped.clear();
    queueWake_.notify_all();
}

void P2PClientSupervisor::resetBackoff()
{
    std::lock_guard<std::mutex> lock(backoffMutex_);
    backoffMs_ = kBackoffStartMs;
    restartInProgress_.store(false);
    lastRestartMs_ = clock_->nowMs();
}

void P2PClientSupervisor::forceImmediateReconnect()
{
    std::lock_guard<std::mutex> lock(backoffMutex_);
    forceImmediate_.store(true);
    backoffMs_ = 0;
    lastRestartMs_ = clock_->nowMs() - 1000;
}

std::vector<int> P2PClientSupervisor::restartBackoffs() const
{
    std::lock_guard<std::mutex> lock(backoffMutex_);
    return restartBackoffs_;
}

void P2PClientSupervisor::loop()
{
    while (!exitRequested_.load()) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            clock_->waitFor(lock, queueWake_, kCheckIntervalMs,
                            [this] { return exitRequested_.load() || !tasks_.empty(); });
            if (exitRequested_.load())
                break;
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        if (started_.load() && peer_ && peer_->running_.load() && !peer_->verifyCodeRejected_.load())
            healthCheck();
    }
}

void P2PClientSupervisor::healthCheck()
{
    P2PRtcPeer& peer = *peer_;
    bool restart = false;
    const int ice = peer.iceState_.load();
    if (ice == 4 || ice == 6) {
        log_ios_print(LL_WARN, "[SUP] ICE failed/closed -> candidate for restart\r\n");
        restart = true;
    }
    if (peer.dcOpened_.load()) {
        std::shared_ptr<RtcChannel> channel = peer.getCtlChannel();
        if (!channel || !channel->isOpen()) {
            log_ios_print(LL_WARN, "[SUP] onvifch lost -> restart\r\n");
            restart = true;
        }
    }
    std::shared_ptr<RtcPeer> pc = peer.getPeerConnection();
    if (!pc && peer.running_.load() && !peer.signallingActive_.load()) {
        log_ios_print(LL_WARN, "[SUP] No PC instance -> restart\r\n");
        restart = true;
    }
    if (!peer.offerApplied_.load() && !peer.signallingActive_.load()) {
        restart = true;
        if (peer.hadConnection_.load())
            log_ios_print(LL_WARN, "[SUP] Lost offer after having connection -> restart\r\n");
        else
            log_ios_print(LL_INFO, "[SUP] No offer yet (initial) -> will retry via restart\r\n");
    }
    const int64_t now = clock_->nowMs();
    bool answerDue = false;
    bool answerStale = false;
    {
        std::lock_guard<std::mutex> lock(peer.answerMutex_);
        answerDue = !peer.answerSent_ && !peer.answerSending_ && peer.localDescriptionAtMs_ != 0 &&
                    now - peer.localDescriptionAtMs_ >= kAnswerDeadlineMs;
        answerStale = peer.answerSent_ && peer.answerSentAtMs_ != 0 && now - peer.answerSentAtMs_ >= kAnswerToIceMs;
    }
    if (answerDue && pc)
        peer.trySendLocalAnswer(pc, "candidate collection deadline");
    if (ice != 2 && ice != 3 && answerStale) {
        log_ios_print(LL_WARN, "[SUP] SDP answer timed out before ICE connected; requesting a fresh offer.\r\n");
        restart = true;
    }
    pc.reset();
    if (!restart || restartInProgress_.exchange(true))
        return;
    // The connection this restart replaces may report its fall while the back-off
    // runs: that fall must not ask for a second, immediate restart.
    peer.hadConnection_.store(false);
    bool due = false;
    int backoff = 0;
    {
        std::lock_guard<std::mutex> lock(backoffMutex_);
        if (forceImmediate_.exchange(false)) {
            backoffMs_ = 0;
            lastRestartMs_ = clock_->nowMs() - 1000;
        }
        backoff = backoffMs_;
        due = clock_->nowMs() - lastRestartMs_ >= backoffMs_;
        if (due)
            restartBackoffs_.push_back(backoff);
    }
    if (due) {
        peer.forceFullReset();
        std::lock_guard<std::mutex> lock(backoffMutex_);
        backoffMs_ = std::min(std::max(backoffMs_, kBackoffStartMs) * 2, kBackoffMaxMs);
        lastRestartMs_ = clock_->nowMs();
    }
    restartInProgress_.store(false);
}
