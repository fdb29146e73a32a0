// Peer supervisor: the task queue, the health check and the restart back-off.
#include "p2p/session/p2p_supervisor.h"

#include "base/sys_log.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/stream/p2p_stream_table.h"

#include <algorithm>

P2PClientSupervisor::P2PClientSupervisor(P2PRtcPeer* peer, P2PClock* clock, P2PSupervisorTimings timings)
    : peer_(peer), clock_(clock), timings_(timings), backoffMs_(timings.backoffStartMs), lastRestartMs_(clock->nowMs())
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
    backoffMs_ = timings_.backoffStartMs;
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
            clock_->waitFor(lock, queueWake_, timings_.checkIntervalMs,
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
        if (started_.load() && peer_ && peer_->flags_.running.load() && !peer_->flags_.verifyCodeRejected.load())
            healthCheck();
    }
}

bool P2PClientSupervisor::inChannelLossRun() const
{
    std::lock_guard<std::mutex> lock(backoffMutex_);
    return channelLossStreak_ > 0;
}

P2PHealthInput P2PClientSupervisor::lookAtPeer() const
{
    const P2PRtcPeer& peer = *peer_;
    P2PHealthInput in;
    in.nowMs = clock_->nowMs();
    in.iceState = peer.flags_.iceState.load();
    in.running = peer.flags_.running.load();
    in.offerApplied = peer.flags_.offerApplied.load();
    in.signallingActive = peer.flags_.signallingActive.load();
    in.hadConnection = peer.flags_.hadConnection.load();
    in.hasPeerConnection = peer.getPeerConnection() != nullptr;
    in.controlChannelFlag = peer.flags_.dcOpened.load();
    const std::shared_ptr<RtcChannel> channel = peer.getOnvifChannel();
    in.controlChannelOpen = channel && channel->isOpen();
    in.controlChannelClosed = peer.marks_.closed.load();
    in.lastControlMessageAtMs = peer.marks_.lastMessageAtMs.load();
    const P2PAnswerState::Snapshot answer = peer.answer_.snapshot();
    in.answerSent = answer.sent;
    in.answerSending = answer.sending;
    in.localDescriptionAtMs = answer.localDescriptionAtMs;
    in.answerSentAtMs = answer.answerSentAtMs;
    return in;
}

void P2PClientSupervisor::logCauses(unsigned causes, bool hadConnection) const
{
    if (causes & P2PHealthIceDown)
        log_ios_print(LL_WARN, "[SUP] ICE failed/closed -> candidate for restart\r\n");
    if (causes & P2PHealthChannelLost)
        log_ios_print(LL_WARN, "[SUP] onvifch lost -> restart\r\n");
    if (causes & P2PHealthChannelSilent)
        log_ios_print(LL_WARN, "[SUP] onvifch silent for %d ms -> restart\r\n", timings_.channelSilenceMs);
    if (causes & P2PHealthNoConnection)
        log_ios_print(LL_WARN, "[SUP] No PC instance -> restart\r\n");
    if (causes & P2PHealthNoOffer) {
        if (hadConnection)
            log_ios_print(LL_WARN, "[SUP] Lost offer after having connection -> restart\r\n");
        else
            log_ios_print(LL_INFO, "[SUP] No offer yet (initial) -> will retry via restart\r\n");
    }
    if (causes & P2PHealthAnswerStale)
        log_ios_print(LL_WARN, "[SUP] SDP answer timed out before ICE connected; requesting a fresh offer.\r\n");
}

void P2PClientSupervisor::noteChannelLoss(P2PSessionReason kind)
{
    bool named = false;
    {
        std::lock_guard<std::mutex> lock(backoffMutex_);
        channelLossStreak_ = kind == channelLossKind_ ? channelLossStreak_ + 1 : 1;
        channelLossKind_ = kind;
        named = channelLossStreak_ == 2;
    }
    if (!named)
        return;
    peer_->marks_.lossReason.store(kind);
    if (kind == P2PSessionReasonDeviceListTooLarge)
        log_ios_print(LL_WARN,
                      "[P2P] %s: the control channel was lost twice while the agent's device list was on its way: "
                      "a message larger than the WebRTC library takes in (about %zu bytes) never arrives and breaks "
                      "the channel; the agent must send a smaller list\r\n",
                      peer_->deviceId().c_str(), kRtcLargestIncomingMessage);
    else
        log_ios_print(LL_WARN, "[P2P] %s: the control channel was lost twice in a row: %s\r\n",
                      peer_->deviceId().c_str(), p2pSessionReasonText(kind));
}

void P2PClientSupervisor::endChannelLossRun()
{
    {
        std::lock_guard<std::mutex> lock(backoffMutex_);
        if (channelLossStreak_ == 0)
            return;
        channelLossStreak_ = 0;
        channelLossKind_ = P2PSessionReasonNone;
    }
    peer_->marks_.lossReason.store(P2PSessionReasonNone);
    log_ios_print(LL_INFO, "[SUP] onvifch held for %d ms -> back-off starts afresh\r\n", timings_.channelSettledMs);
    resetBackoff();
}

void P2PClientSupervisor::healthCheck()
{
    P2PRtcPeer& peer = *peer_;
    P2PHealthInput in = lookAtPeer();
    // The connection is alive while its streams still deliver: a PONG may wait
    // behind a stream's burst on the same association, so that is no silence.
    const uint64_t streamMessages = peer.streams().messagesSeen();
    if (streamMessages != streamMessagesSeen_) {
        streamMessagesSeen_ = streamMessages;
        streamTrafficAtMs_ = in.nowMs;
    }
    if (in.lastControlMessageAtMs != 0)
        in.lastControlMessageAtMs = std::max(in.lastControlMessageAtMs, streamTrafficAtMs_);
    const P2PHealthVerdict verdict = p2pHealthVerdict(in, timings_);
    if (in.controlChannelFlag && in.controlChannelOpen && peer.marks_.openedAtMs.load() != 0
        && in.nowMs - peer.marks_.openedAtMs.load() >= timings_.channelSettledMs)
        endChannelLossRun();
    if (verdict.sendAnswer) {
        if (std::shared_ptr<RtcPeer> pc = peer.getPeerConnection())
            peer.trySendLocalAnswer(pc, "candidate collection deadline");
    }
    if (verdict.causes == 0 || restartInProgress_.exchange(true))
        return;
    logCauses(verdict.causes, in.hadConnection);
    // The loss of an opened control channel is the loss of the session; a silent
    // one is given up on here, once.
    if (verdict.causes & (P2PHealthChannelLost | P2PHealthChannelSilent)) {
        // Lost before the device list it asked for came: the list is what broke it
        // (the library closes or stalls the channel on a message over its limit).
        P2PSessionReason kind = P2PSessionReasonChannelClosedByAgent;
        if (!peer.marks_.deviceListSinceOpen.load())
            kind = P2PSessionReasonDeviceListTooLarge;
        else if (verdict.causes & P2PHealthChannelSilent)
            kind = P2PSessionReasonChannelSilent;
        // Counted once per loss: the restart (now or after the back-off) clears the mark.
        if (!peer.marks_.lossCounted.exchange(true)) {
            if (verdict.causes & P2PHealthChannelSilent)
                peer.emit(P2PSessionEvent::ChannelSilent, std::string(), in.nowMs - in.lastControlMessageAtMs);
            noteChannelLoss(kind);
        }
    }
    // The connection this restart replaces may report its fall while the back-off
    // runs: that fall must not ask for a second, immediate restart.
    peer.flags_.hadConnection.store(false);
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
        backoffMs_ = std::min(std::max(backoffMs_, timings_.backoffStartMs) * 2, timings_.backoffMaxMs);
        lastRestartMs_ = clock_->nowMs();
    }
    restartInProgress_.store(false);
}
