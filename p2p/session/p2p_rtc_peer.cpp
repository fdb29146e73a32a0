// Remote agent session: life cycle, background workers, heartbeat and state.
#include "p2p/session/p2p_rtc_peer.h"

#include "base/sys_log.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_event_queue.h"
#include "p2p/stream/p2p_stream_table.h"

// Runs one agent session from start to stop and wires its parts together through callbacks into
// this object. start() resets the state and launches the signalling worker;
// stopP2PSessionInternal() clears flags_.running, cuts the waits, joins the workers and only then
// takes the channel and the connection down. lifecycleMutex_ orders the changes of running and
// terminated, and conn_.mutex guards the channel and peer slots. The async variants queue the same
// calls on the supervisor, and forceFullReset() is a stop that is not permanent followed by a
// start.
P2PRtcPeer::P2PRtcPeer(const std::string& deviceId, const std::string& verificationCode, P2PSessionConfig config)
    : deviceId_(deviceId),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : P2PClock::system()),
      events_(std::make_shared<RtcEventQueue>()),
      supervisor_(std::make_unique<P2PClientSupervisor>(this, clock_.get(), config_.supervisor)),
      signal_(deviceId, [this] {
          P2PSignalClient::Options options;
          options.replyWaitMs = config_.replyWaitMs;
          options.connectTimeoutMs = config_.connectTimeoutMs;
          std::shared_ptr<P2PClock> clock = clock_;
          // The stop flag is asked during the sleep, so setStopping(true) ends a back-off early
          // instead of letting it run out.
          options.backoffSleep = [this, clock](int ms) { clock->sleepFor(ms, [this] { return signal_.stopping(); }); };
          return options;
      }()),
      stats_(clock_.get(), [this] { return getPeerConnection(); }),
      workers_(clock_.get(), [this] { return flags_.running.load(); }),
      heartbeat_(P2PHeartbeat::SessionView{clock_.get(), [this] { return flags_.running.load(); },
                                           [this] { return getOnvifChannel(); },
                                           [this] {
                                               seams_.counters.pingsSent.fetch_add(1);
                                               seams_.notePing(clock_->nowMs());
                                           }}),
      streams_(std::make_shared<P2PStreamTable>(P2PStreamTable::SessionView{
          [this] { return flags_.running.load(); }, [this] { return getOnvifChannel(); },
          [this](const std::shared_ptr<RtcPeer>& pc) { return conn_.isCurrent(pc); },
          [this](uint64_t token) { return conn_.controlOf(token); }}))
{
    texts_.verifyCode = verificationCode;
    P2PControlSession control;
    control.peer = this;
    control.running = [this] { return flags_.running.load(); };
    control.controlChannel = [this] { return getOnvifChannel(); };
    control.workerWait = [this](int ms) { workers_.wait(ms); };
    devices_ = std::make_unique<P2PAgentDeviceList>(control);
    // The SOAP client keeps working with the device list it is given here, so devices_ has to be
    // made first.
    soap_ = std::make_unique<P2PSoapClient>(control, *devices_);
    P2PHandlerView view;
    view.clock = clock_.get();
    view.lifecycle = &lifecycleMutex_;
    view.flags = &flags_;
    view.marks = &marks_;
    view.conn = &conn_;
    view.answer = &answer_;
    view.seams = &seams_;
    view.stats = &stats_;
    view.signal = &signal_;
    view.streams = streams_.get();
    view.devices = devices_.get();
    view.soap = soap_.get();
    // Asked for at call time: inside the constructor no shared_ptr owns the session yet, and
    // weak_from_this() would give an empty pointer.
    view.session = [this] { return std::weak_ptr<void>(weak_from_this()); };
    view.supervisor = [this] { return supervisor_.get(); };
    view.emit = [this](P2PSessionEvent::Kind kind, const std::string& text) { emit(kind, text); };
    view.clearStateReason = [this] { setStateReason(nullptr); };
    view.heartbeat = [this](bool run) {
        // The heartbeat's thread holds this strong reference while it runs, so the session its
        // callbacks point to outlives the loop.
        if (run)
            heartbeat_.start([this] { return std::shared_ptr<void>(shared_from_this()); });
        else
            heartbeat_.stop();
    };
    view.statsMonitor = [this](bool run) { run ? p2p_start_stats_monitor(this) : p2p_stop_stats_monitor(this); };
    view.sendAnswer = [this](const std::shared_ptr<RtcPeer>& pc, const char* reason) {
        return trySendLocalAnswer(pc, reason);
    };
    view.launchWorker = [this](std::function<void()> fn) { workers_.launch(std::move(fn)); };
    // Made after the parts above, because the view carries raw pointers to them.
    handlers_ = std::make_unique<P2PSessionHandlers>(std::move(view));
    signal_.setServerUrl(config_.signalServer);
}

P2PRtcPeer::~P2PRtcPeer()
{
    p2p_stop_stats_monitor(this);
    heartbeat_.stop();
    if (supervisor_) {
        supervisor_->clearTasks();
        supervisor_->stop();
    }
    // Called directly, not through stopAsync(): a queued task holds a weak reference, which can no
    // longer be locked once the destructor runs.
    stopP2PSessionInternal(false);
    p2p_unregister_peer(this);
    // Work still queued finds the session gone; the queue's thread ends (or, when
    // this runs on it, is let go).
    events_.reset();
}

void P2PRtcPeer::emit(P2PSessionEvent::Kind kind, const std::string& text, int64_t value, int64_t value2)
{
    // The observer runs on the calling thread, before emit() returns. start() emits NoServer with
    // lifecycleMutex_ held, so an observer must not call start() from there.
    if (config_.observer)
        config_.observer(P2PSessionEvent{kind, text, value, value2});
}

void P2PRtcPeer::start()
{
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        // Read under the lock that a permanent stop sets it under: either this start sees the flag
        // and gives up, or the stop finds running already set and winds the session down.
        if (flags_.terminated.load())
            return;
        if (config_.signalServer.empty()) {
            if (!flags_.warnedNoServer.exchange(true)) {
                log_ios_print(LL_INFO, "[P2P] %s: no signalling server is configured\r\n", deviceId_.c_str());
                emit(P2PSessionEvent::NoServer);
            }
            return;
        }
        // A second start while the session runs ends here, before it could reset the state of the
        // live session.
        if (flags_.running.exchange(true))
            return;
    }
    streams_->clearPending();
    flags_.offerApplied.store(false);
    flags_.dcOpened.store(false);
    marks_.clear();
    flags_.verifyCodeRejected.store(false);
    // p2pHealthVerdict() reads 4 and 6 as ICE down, so a value left from the last connection must
    // not reach the new run.
    flags_.iceState.store(0);
    answer_.clear();
    // The last stop left this set; it has to be cleared before the worker starts to connect.
    signal_.setStopping(false);
    // A strong reference, so the session stays alive until the signalling worker returns.
    std::shared_ptr<P2PRtcPeer> self = shared_from_this();
    workers_.launch([self] { self->setupClientSignalling(); });
}

void P2PRtcPeer::startSupervised()
{
    if (!supervisor_ || !supervisor_->start())
        return;
    supervisor_->resetBackoff();
    startAsync();
}

void P2PRtcPeer::startAsync()
{
    if (!supervisor_)
        return;
    // Weak, so a task still in the queue does not keep a dropped session alive; it then does
    // nothing.
    std::weak_ptr<P2PRtcPeer> weak = weak_from_this();
    supervisor_->enqueueTask([weak] {
        if (auto self = weak.lock())
            self->start();
    });
}

void P2PRtcPeer::stopAsync()
{
    if (!supervisor_)
        return;
    std::weak_ptr<P2PRtcPeer> weak = weak_from_this();
    supervisor_->enqueueTask([weak] {
        // Permanent: terminated stays set, and later calls of start() and forceFullReset() return
        // without effect.
        if (auto self = weak.lock())
            self->stopP2PSessionInternal(true);
    });
}

void P2PRtcPeer::stopP2PSessionInternal(bool permanent)
{
    bool wasRunning;
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        if (permanent)
            flags_.terminated.store(true);
        // Cleared before the heartbeat is stopped: a heartbeat start that comes later sees a
        // stopped session and refuses, and one that came earlier is ended below.
        wasRunning = flags_.running.exchange(false);
    }
    heartbeat_.stop();
    p2p_stop_stats_monitor(this);
    // Cuts a connect or a reply wait of the signalling worker at once.
    signal_.setStopping(true);
    signal_.closeWebSocket();
    if (permanent && supervisor_)
        supervisor_->stop();
    // Requests waiting for a reply end now (503), the warm-up worker among them.
    soap_->completePending(503);
    devices_->wake();
    // Joined after the waits were cut and before the slots are emptied, since a signalling worker
    // still at work could put a new connection into conn_.peer.
    workers_.joinAll();
    // The streams end with the session: their channels and bridges stop, and
    // pending requests go (their channels can no longer come).
    streams_->stopAll();
    if (seams_.stopStep)
        seams_.stopStep("streams stopped");
    // A session that was not running has still ended its workers and streams above; only its
    // devices are left to remove.
    if (!wasRunning) {
        devices_->unregister();
        return;
    }

    // The control channel goes before the agent leaves the registry: a device list
    // it still delivered in between would put the agent's cameras back.
    std::shared_ptr<RtcChannel> channel;
    {
        std::lock_guard<std::mutex> lock(conn_.mutex);
        channel = std::move(conn_.control);
        conn_.control.reset();
        conn_.controlToken = 0;
    }
    // Outside every lock: the facade's calls go to the library's threads.
    if (channel) {
        // The callbacks go first, so this deliberate close is not reported to the session as a
        // lost channel.
        channel->setCallbacks({});
        if (channel->isOpen())
            channel->close();
    }
    {
        // The lock was free during the close, so a channel bound in the meantime is taken out of
        // the slot too.
        std::lock_guard<std::mutex> lock(conn_.mutex);
        conn_.control.reset();
        conn_.controlToken = 0;
    }
    flags_.dcOpened.store(false);
    // The ready mark is shared by the sessions, so it is withdrawn only when no other peer is
    // ready.
    if (!p2p_any_other_peer_ready(this))
        p2p__set_ready(0);

    std::shared_ptr<RtcPeer> pc;
    {
        std::lock_guard<std::mutex> lock(conn_.mutex);
        // Moved out under the lock and closed after it, so the close does not run with conn_.mutex
        // held.
        pc = std::move(conn_.peer);
        conn_.peer.reset();
    }
    if (pc)
        pc->close();
    devices_->unregister();
    if (seams_.stopStep)
        seams_.stopStep("unregistered");
    log_ios_print(LL_INFO, "[P2P] Session stopped successfully.\r\n");
}

void P2PRtcPeer::forceFullReset()
{
    if (flags_.terminated.load())
        return;
    stopP2PSessionInternal(false);
    // Asked again because a permanent stop may have come while the workers were being joined;
    // start() checks once more under the lock.
    if (flags_.terminated.load())
        return;
    flags_.offerApplied.store(false);
    flags_.dcOpened.store(false);
    marks_.clear();
    // Cleared here and not in start(), so a plain start keeps what an earlier run recorded.
    flags_.hadConnection.store(false);
    flags_.iceState.store(0);
    // The new socket is opened by the signalling worker, where a stop can cut it.
    signal_.closeWebSocket();
    start();
}

P2PStreamLink& P2PRtcPeer::streamLink() const
{
    return *streams_;
}

bool P2PRtcPeer::controlTokenOpen(uint64_t token) const
{
    // The token must still name the channel in use; a tile holding an older one gets false even if
    // a newer channel is open.
    std::shared_ptr<RtcChannel> channel = conn_.controlOf(token);
    return channel && channel->isOpen();
}

std::vector<P2PPeerLink::AdvertisedProfile> P2PRtcPeer::advertisedProfiles(const std::string& cameraUuid) const
{
    return devices_->advertisedProfiles(cameraUuid);
}

std::string P2PRtcPeer::verificationCode() const
{
    std::lock_guard<std::mutex> lock(texts_.verifyCodeMutex);
    return texts_.verifyCode;
}

void P2PRtcPeer::updateVerifyCode(const std::string& code)
{
    std::lock_guard<std::mutex> lock(texts_.verifyCodeMutex);
    // Only the text changes here; verifyCodeRejected is cleared by the next start().
    texts_.verifyCode = code;
}

int P2PRtcPeer::overallState() const
{
    std::shared_ptr<RtcChannel> channel = getOnvifChannel();
    if (!channel)
        return 0;
    // 0 means no control channel, 1 one that is not open, and 2 an open one.
    return channel->isOpen() ? 2 : 1;
}

std::string P2PRtcPeer::stateReason() const
{
    {
        std::lock_guard<std::mutex> lock(texts_.reasonMutex);
        // A reason set explicitly wins over the recorded loss reason.
        if (!texts_.stateReason.empty())
            return texts_.stateReason;
    }
    // A control channel lost the same way again and again: the session reconnects,
    // so its state alone would not say why the agent keeps dropping out.
    return p2pSessionReasonText(marks_.lossReason.load());
}

void P2PRtcPeer::setStateReason(const char* reason)
{
    std::lock_guard<std::mutex> lock(texts_.reasonMutex);
    // Null clears the text, which lets stateReason() fall back to the loss reason.
    texts_.stateReason = reason != nullptr ? reason : "";
}

int P2PRtcPeer::overallSessionState() const
{
    // The flags are read one after another without a common lock, so the snapshot can mix values
    // from just before and just after a change.
    P2PSessionFlags flags;
    flags.verifyCodeRejected = flags_.verifyCodeRejected.load();
    flags.running = flags_.running.load();
    flags.hasPeerConnection = getPeerConnection() != nullptr;
    flags.offerApplied = flags_.offerApplied.load();
    flags.iceState = flags_.iceState.load();
    flags.controlChannelOpen = flags_.dcOpened.load();
    return p2pSessionStateOf(flags);
}
