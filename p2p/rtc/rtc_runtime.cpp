// The WebRTC facade: the process-wide runtime, the answering peer connection and its
// data channels. The only file that includes the library's headers, so the rest of
// the layer builds against plain C++ types.
//
// Threads: the library calls our observers on its signalling thread. Observers copy
// what they got and post it to the peer's event thread; they take no lock that our
// threads hold while they call into the library, so no library thread waits for us.
// A channel's send is posted to that thread without waiting, and its state and
// buffered amount are kept on our side from the observers, so a message costs our
// threads no hand-over they wait for.
//
// The signalling thread is the network thread. A connection hands a weak pointer to
// itself to its DTLS transport, which checks it on the network thread when a handshake
// fails; the connection's destructor, always on the signalling thread, invalidates it,
// and the library aborts unless both ran on one thread.
#include "p2p/rtc/rtc_runtime.h"

#include "p2p/rtc/rtc_channel.h"
#include "p2p/rtc/rtc_event_queue.h"
#include "p2p/rtc/rtc_peer.h"

#include "base/sys_log.h"

#include <api/create_peerconnection_factory.h>
#include <api/jsep.h>
#include <api/peer_connection_interface.h>
#include <api/rtc_event_log/rtc_event_log_factory.h>
#include <api/stats/rtcstats_objects.h>
#include <api/task_queue/default_task_queue_factory.h>
#include <call/call_factory.h>
#include <p2p/base/basic_packet_socket_factory.h>
#include <p2p/client/basic_port_allocator.h>
#include <rtc_base/logging.h>
#include <rtc_base/network.h>
#include <rtc_base/ssl_adapter.h>
#include <rtc_base/thread.h>

// The library's classes change layout with its debug checks; Debian builds it with
// them on (see p2p/CMakeLists.txt).
static_assert(RTC_DCHECK_IS_ON, "libtgowt's headers must be read as the library was built (without NDEBUG)");

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace {

// A message's bytes belong to the library while its callback runs: it frees or reuses
// them on its network thread once the buffer's reference count (an atomic inside the
// library, which ThreadSanitizer does not see) says our callback has returned. So our
// copy is taken with the sanitizer's reads off: the order is the library's own.
std::string copyLibraryBuffer(const rtc::CopyOnWriteBuffer& buffer)
{
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    std::string data(buffer.cdata<char>(), buffer.size());
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return data;
}

// A peer that names no maximum message size takes 64 KiB (RFC 8841).
constexpr size_t kDefaultMaxMessageSize = 65536;

// The library's warnings and errors, one kit log line each.
class LogForward : public rtc::LogSink {
public:
    void OnLogMessage(const std::string& message) override { write(message, rtc::LS_WARNING); }
    void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity) override
    {
        write(message, severity);
    }

private:
    static void write(const std::string& message, rtc::LoggingSeverity severity)
    {
        // One line each: control characters (a quoted SDP line) become spaces.
        std::string line = message.substr(0, 2048);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        // The library times every call it makes across its threads and warns about
        // each one (closing a peer makes several); they say nothing to an operator.
        const bool timing_note = line.find("): Blocking ") != std::string::npos;
        const int level = timing_note ? LL_DEBUG : severity >= rtc::LS_ERROR ? LL_ERROR : LL_WARN;
        log_ios_print(level, "[RTC] %s\n", line.c_str());
    }
};

// ICE on 127.0.0.1 alone: one loopback network, whatever the machine has.
class LoopbackNetworkManager : public rtc::NetworkManagerBase {
public:
    void StartUpdating() override
    {
        ++start_count_;
        rtc::Thread::Current()->PostTask([this] { update(); });
    }
    void StopUpdating() override { --start_count_; }

private:
    void update()
    {
        if (start_count_ <= 0)
            return;
        rtc::IPAddress ip(INADDR_LOOPBACK);
        // Not typed as loopback: the factory's ignore mask, applied to every port
        // allocator, drops loopback adapters.
        auto net = std::make_unique<rtc::Network>("lo", "loopback", rtc::TruncateIP(ip, 8), 8,
                                                  rtc::ADAPTER_TYPE_UNKNOWN);
        net->set_default_local_address_provider(this);
        net->AddIP(ip);
        std::vector<std::unique_ptr<rtc::Network>> list;
        list.push_back(std::move(net));
        bool changed = false;
        MergeNetworkList(std::move(list), &changed);
        SignalNetworksChanged();
    }
    int start_count_ = 0;
};

size_t maxMessageSizeOf(const std::string& sdp)
{
    static const char kKey[] = "a=max-message-size:";
    size_t at = sdp.find(kKey);
    if (at == std::string::npos)
        return kDefaultMaxMessageSize;
    at += sizeof(kKey) - 1;
    uint64_t value = 0;
    int digits = 0;
    while (at < sdp.size() && sdp[at] >= '0' && sdp[at] <= '9' && digits < 12) {
        value = value * 10 + static_cast<uint64_t>(sdp[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return kDefaultMaxMessageSize;
    // 0 means "no limit"; the send buffer bounds it anyway.
    if (value == 0 || value > kRtcMaxQueuedBytes)
        return static_cast<size_t>(kRtcMaxQueuedBytes);
    return static_cast<size_t>(value);
}

int countCandidates(const std::string& sdp)
{
    int n = 0;
    for (size_t at = sdp.find("a=candidate:"); at != std::string::npos; at = sdp.find("a=candidate:", at + 1))
        if (at == 0 || sdp[at - 1] == '\n')
            ++n;
    return n;
}

class PeerImpl;

// The runtime's state, guarded by g_mutex.
struct Runtime {
    // Also the signalling thread.
    std::unique_ptr<rtc::Thread> network;
    std::unique_ptr<rtc::Thread> worker;
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
    // Used on the network thread only, made and released there.
    std::unique_ptr<LoopbackNetworkManager> loopback_network;
    std::unique_ptr<rtc::BasicPacketSocketFactory> socket_factory;
    std::vector<std::weak_ptr<PeerImpl>> peers;
    bool threads_started = false;

    // The factory goes first, then what the network thread owns, then the threads.
    ~Runtime()
    {
        factory = nullptr;
        if (threads_started) {
            network->BlockingCall([this] {
                socket_factory.reset();
                loopback_network.reset();
            });
        }
        for (auto* thread : {worker.get(), network.get()})
            if (thread)
                thread->Stop();
    }
};

std::mutex g_mutex;
std::shared_ptr<Runtime> g_runtime;
LogForward g_log_forward;
bool g_logging_set = false;
std::atomic<int> g_live_peers{0};

std::shared_ptr<Runtime> makeRuntime(std::string* error)
{
    if (!g_logging_set) {
        rtc::LogMessage::LogToDebug(rtc::LS_NONE);
        rtc::LogMessage::SetLogToStderr(false);
        rtc::LogMessage::AddLogToStream(&g_log_forward, rtc::LS_WARNING);
        rtc::InitializeSSL();
        g_logging_set = true;
    }
    auto rt = std::make_shared<Runtime>();
    rt->network = rtc::Thread::CreateWithSocketServer();
    rt->worker = rtc::Thread::Create();
    rt->network->SetName("vx-rtc-net", nullptr);
    rt->worker->SetName("vx-rtc-work", nullptr);
    if (!rt->network->Start() || !rt->worker->Start()) {
        if (error)
            *error = "the WebRTC threads did not start";
        return nullptr;
    }
    rt->threads_started = true;
    webrtc::PeerConnectionFactoryDependencies deps;
    deps.network_thread = rt->network.get();
    deps.worker_thread = rt->worker.get();
    deps.signaling_thread = rt->network.get();
    deps.task_queue_factory = webrtc::CreateDefaultTaskQueueFactory();
    deps.call_factory = webrtc::CreateCallFactory();
    deps.event_log_factory = std::make_unique<webrtc::RtcEventLogFactory>(deps.task_queue_factory.get());
    rt->factory = webrtc::CreateModularPeerConnectionFactory(std::move(deps));
    if (!rt->factory) {
        if (error)
            *error = "the WebRTC factory could not be made";
        return nullptr;
    }
    Runtime* raw = rt.get();
    rt->network->BlockingCall([raw] {
        raw->loopback_network = std::make_unique<LoopbackNetworkManager>();
        raw->socket_factory = std::make_unique<rtc::BasicPacketSocketFactory>(raw->network->socketserver());
    });
    return rt;
}

std::shared_ptr<Runtime> runtime(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_runtime)
        g_runtime = makeRuntime(error);
    return g_runtime;
}

// Where a peer's events go; shared with the observers and the posted work, so a
// late library callback finds it even after the peer went. Once closed, nothing more
// is delivered.
struct EventSink {
    std::function<bool(std::function<void()>)> post;
    std::unique_ptr<RtcEventQueue> own_queue;
    std::mutex mutex;
    bool closed = false;
    // Their own lock: the bytes are given back wherever posted work is destroyed,
    // also under mutex when a queue refuses it.
    std::mutex inbound_mutex;
    RtcInboundStats inbound;
    bool overflowing = false; // a WARN was written for the current overflow

    // Runs fn on the event thread unless the peer closed by then. A received message
    // (bytes > 0) is dropped instead when the messages waiting would pass the bound.
    void deliver(std::function<void()> fn, size_t bytes = 0)
    {
        // Under the lock: the peer takes its own queue away under it when it goes, and
        // the library's threads see the sink as it was made only through it (the
        // library hands its observers over with locks ThreadSanitizer does not see).
        // Posting only queues; no library call and no callback runs under it.
        std::lock_guard<std::mutex> lock(mutex);
        std::weak_ptr<EventSink> self_weak = self;
        // Gives the message's bytes back once the work ran or was dropped by the queue.
        std::shared_ptr<void> held;
        if (bytes > 0) {
            bool dropped = false;
            bool warn = false;
            {
                std::lock_guard<std::mutex> lock(inbound_mutex);
                if (inbound.queued_bytes + bytes > kRtcMaxInboundBytes) {
                    dropped = true;
                    inbound.dropped_messages++;
                    inbound.dropped_bytes += bytes;
                    warn = !overflowing;
                    overflowing = true;
                } else {
                    inbound.queued_bytes += bytes;
                    inbound.peak_bytes = std::max(inbound.peak_bytes, inbound.queued_bytes);
                }
            }
            if (warn)
                log_ios_print(LL_WARN, "[RTC] the event thread is behind by %llu bytes of messages; received "
                                       "messages are dropped until it catches up\n",
                              static_cast<unsigned long long>(kRtcMaxInboundBytes));
            if (dropped)
                return;
            held = std::shared_ptr<void>(nullptr, [self_weak, bytes](void*) {
                if (auto sink = self_weak.lock()) {
                    std::lock_guard<std::mutex> lock(sink->inbound_mutex);
                    sink->inbound.queued_bytes -= bytes;
                    // Caught up to half: the next overflow is worth a line again.
                    if (sink->inbound.queued_bytes <= kRtcMaxInboundBytes / 2)
                        sink->overflowing = false;
                }
            });
        }
        auto run = [self_weak, fn = std::move(fn), held = std::move(held)] {
            auto sink = self_weak.lock();
            if (!sink)
                return;
            {
                std::lock_guard<std::mutex> lock(sink->mutex);
                if (sink->closed)
                    return;
            }
            fn();
        };
        if (own_queue)
            own_queue->post(std::move(run));
        else if (post)
            post(std::move(run));
    }
    bool isClosed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return closed;
    }
    RtcInboundStats inboundStats()
    {
        std::lock_guard<std::mutex> lock(inbound_mutex);
        return inbound;
    }
    std::weak_ptr<EventSink> self;
};

class ChannelImpl : public RtcChannel, public webrtc::DataChannelObserver {
public:
    ChannelImpl(std::shared_ptr<Runtime> rt, rtc::scoped_refptr<webrtc::DataChannelInterface> channel,
                std::shared_ptr<EventSink> sink, size_t max_message_size)
        : rt_(std::move(rt)), channel_(std::move(channel)), sink_(std::move(sink)), max_message_size_(max_message_size),
          label_(channel_->label()), state_(std::make_shared<State>())
    {
        // On the signalling thread (the channel came in OnDataChannel), before the
        // observer is registered: no state change comes between.
        state_->open = channel_->state() == webrtc::DataChannelInterface::kOpen;
        state_->library_open = state_->open;
    }
    ~ChannelImpl() override { channel_->UnregisterObserver(); }

    // Registered once the shared pointer exists (observer calls start at once).
    void attach() { channel_->RegisterObserver(this); }

    std::string label() const override { return label_; }
    bool isOpen() const override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->open;
    }
    void setCallbacks(Callbacks callbacks) override
    {
        auto shared = std::make_shared<const Callbacks>(std::move(callbacks));
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->callbacks = std::move(shared);
    }
    RtcSendResult sendText(std::string_view text) override { return send(text.data(), text.size(), false); }
    RtcSendResult sendBinary(const uint8_t* data, size_t size) override
    {
        return send(reinterpret_cast<const char*>(data), size, true);
    }
    uint64_t bufferedAmount() const override { return state_->posted_bytes + state_->library_buffered; }
    size_t maxMessageSize() const override { return max_message_size_; }
    void close() override { channel_->Close(); }

    // Library side (signalling thread): copy and post.
    void OnStateChange() override
    {
        webrtc::DataChannelInterface::DataState s = channel_->state();
        state_->library_open = s == webrtc::DataChannelInterface::kOpen;
        state_->library_buffered = channel_->buffered_amount();
        auto state = state_;
        if (s == webrtc::DataChannelInterface::kOpen) {
            sink_->deliver([state] {
                std::shared_ptr<const Callbacks> cb;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    state->open = true;
                    cb = state->callbacks;
                }
                if (cb->on_open)
                    cb->on_open();
            });
        } else if (s == webrtc::DataChannelInterface::kClosed) {
            {
                std::lock_guard<std::mutex> lock(state_->mutex);
                state_->open = false;
            }
            sink_->deliver([state] {
                std::shared_ptr<const Callbacks> cb;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    cb = state->callbacks;
                }
                if (cb->on_closed)
                    cb->on_closed();
            });
        }
    }
    void OnBufferedAmountChange(uint64_t) override { state_->library_buffered = channel_->buffered_amount(); }
    void OnMessage(const webrtc::DataBuffer& buffer) override
    {
        std::string data = copyLibraryBuffer(buffer.data);
        bool binary = buffer.binary;
        auto state = state_;
        const size_t bytes = std::max<size_t>(data.size(), 1);
        sink_->deliver(
            [state, data = std::move(data), binary] {
                std::shared_ptr<const Callbacks> cb;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    cb = state->callbacks;
                }
                if (cb->on_message)
                    cb->on_message(data, binary);
            },
            bytes);
    }

private:
    struct State {
        mutable std::mutex mutex;
        bool open = false; // as the event thread last told it
        // Shared, not copied, per event: a message costs no copy of the callback
        // (and of what it captured); the one taken runs outside the lock.
        std::shared_ptr<const Callbacks> callbacks = std::make_shared<const Callbacks>();
        // The channel as the library last told it, written on its thread, so that a
        // send or a look at the buffered amount does not wait for that thread.
        std::atomic<bool> library_open{false};
        std::atomic<uint64_t> library_buffered{0};
        // Sends posted to the library's thread and not yet handed to the channel.
        std::atomic<uint64_t> posted_bytes{0};
    };

    // Posts the send to the library's thread and returns: its queue runs work in the
    // order posted, so messages keep their order, also against a later close. A send
    // that finds the channel closed there is dropped, as the library drops what was
    // queued when a channel closes; on_closed follows.
    RtcSendResult send(const char* data, size_t size, bool binary)
    {
        if (sink_->isClosed() || !state_->library_open)
            return RtcSendResult::Closed;
        if (size > max_message_size_)
            return RtcSendResult::TooLarge;
        const uint64_t posted = state_->posted_bytes.fetch_add(size) + size;
        if (posted + state_->library_buffered > kRtcMaxQueuedBytes) {
            state_->posted_bytes -= size;
            return RtcSendResult::QueueFull;
        }
        webrtc::DataBuffer buffer(rtc::CopyOnWriteBuffer(data, size), binary);
        // Runs on the library's thread, where the channel's proxy calls straight in.
        rt_->network->PostTask([channel = channel_, state = state_, buffer = std::move(buffer), size] {
            channel->Send(buffer);
            // The library's amount first: counted twice for a moment, never missed.
            state->library_buffered = channel->buffered_amount();
            state->posted_bytes -= size;
        });
        return RtcSendResult::Sent;
    }

    // The last reference to a channel may go on an event thread after the runtime
    // was shut down: the channel keeps the library's threads until it is released.
    std::shared_ptr<Runtime> rt_;
    rtc::scoped_refptr<webrtc::DataChannelInterface> channel_;
    std::shared_ptr<EventSink> sink_;
    size_t max_message_size_;
    std::string label_;
    std::shared_ptr<State> state_;
};

RtcPeerState mapState(webrtc::PeerConnectionInterface::PeerConnectionState s)
{
    using S = webrtc::PeerConnectionInterface::PeerConnectionState;
    switch (s) {
    case S::kNew: return RtcPeerState::New;
    case S::kConnecting: return RtcPeerState::Connecting;
    case S::kConnected: return RtcPeerState::Connected;
    case S::kDisconnected: return RtcPeerState::Disconnected;
    case S::kFailed: return RtcPeerState::Failed;
    case S::kClosed: return RtcPeerState::Closed;
    }
    return RtcPeerState::Failed;
}

RtcIceState mapIce(webrtc::PeerConnectionInterface::IceConnectionState s)
{
    using S = webrtc::PeerConnectionInterface::IceConnectionState;
    switch (s) {
    case S::kIceConnectionNew: return RtcIceState::New;
    case S::kIceConnectionChecking: return RtcIceState::Checking;
    case S::kIceConnectionConnected: return RtcIceState::Connected;
    case S::kIceConnectionCompleted: return RtcIceState::Completed;
    case S::kIceConnectionDisconnected: return RtcIceState::Disconnected;
    case S::kIceConnectionFailed: return RtcIceState::Failed;
    case S::kIceConnectionClosed: return RtcIceState::Closed;
    case S::kIceConnectionMax: break;
    }
    return RtcIceState::Failed;
}

RtcGatheringState mapGathering(webrtc::PeerConnectionInterface::IceGatheringState s)
{
    using S = webrtc::PeerConnectionInterface::IceGatheringState;
    switch (s) {
    case S::kIceGatheringNew: return RtcGatheringState::New;
    case S::kIceGatheringGathering: return RtcGatheringState::Gathering;
    case S::kIceGatheringComplete: return RtcGatheringState::Complete;
    }
    return RtcGatheringState::New;
}

// What the peer and its observers share: callbacks, the latest states and statistics.
struct PeerShared {
    std::mutex mutex;
    RtcPeerCallbacks callbacks;
    RtcPeerState state = RtcPeerState::New;
    RtcGatheringState gathering = RtcGatheringState::New;
    RtcStats stats;
    size_t remote_max_message_size = kDefaultMaxMessageSize;
};

class StatsCallback : public webrtc::RTCStatsCollectorCallback {
public:
    explicit StatsCallback(std::weak_ptr<PeerShared> shared) : shared_(std::move(shared)) {}
    void OnStatsDelivered(const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) override
    {
        RtcStats s;
        s.valid = true;
        std::string pair_id;
        for (const auto* t : report->GetStatsOfType<webrtc::RTCTransportStats>()) {
            if (t->bytes_sent.is_defined())
                s.bytes_sent += *t->bytes_sent;
            if (t->bytes_received.is_defined())
                s.bytes_received += *t->bytes_received;
            if (pair_id.empty() && t->selected_candidate_pair_id.is_defined())
                pair_id = *t->selected_candidate_pair_id;
        }
        for (const auto* p : report->GetStatsOfType<webrtc::RTCIceCandidatePairStats>()) {
            bool selected = pair_id.empty() ? (p->nominated.is_defined() && *p->nominated) : p->id() == pair_id;
            if (selected && p->current_round_trip_time.is_defined()) {
                s.rtt_ms = *p->current_round_trip_time * 1000.0;
                break;
            }
        }
        // Only a copy under a lock no library call is made under.
        if (auto shared = shared_.lock()) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            s.deliveries = shared->stats.deliveries + 1;
            shared->stats = s;
        }
    }

private:
    std::weak_ptr<PeerShared> shared_;
};

class Observer : public webrtc::PeerConnectionObserver {
public:
    Observer(std::shared_ptr<Runtime> rt, std::shared_ptr<EventSink> sink, std::shared_ptr<PeerShared> shared)
        : rt_(std::move(rt)), sink_(std::move(sink)), shared_(std::move(shared))
    {
    }
    void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface> channel) override
    {
        size_t max_size;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            max_size = shared_->remote_max_message_size;
        }
        auto wrapped = std::make_shared<ChannelImpl>(rt_, channel, sink_, max_size);
        wrapped->attach();
        auto shared = shared_;
        sink_->deliver([shared, wrapped] {
            std::function<void(std::shared_ptr<RtcChannel>)> cb;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                cb = shared->callbacks.on_data_channel;
            }
            if (cb)
                cb(wrapped);
        });
    }
    void OnIceConnectionChange(webrtc::PeerConnectionInterface::IceConnectionState s) override
    {
        RtcIceState mapped = mapIce(s);
        auto shared = shared_;
        sink_->deliver([shared, mapped] {
            std::function<void(RtcIceState)> cb;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                cb = shared->callbacks.on_ice_state;
            }
            if (cb)
                cb(mapped);
        });
    }
    void OnConnectionChange(webrtc::PeerConnectionInterface::PeerConnectionState s) override
    {
        RtcPeerState mapped = mapState(s);
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->state = mapped;
        }
        auto shared = shared_;
        sink_->deliver([shared, mapped] {
            std::function<void(RtcPeerState)> cb;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                cb = shared->callbacks.on_state;
            }
            if (cb)
                cb(mapped);
        });
    }
    void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState s) override
    {
        RtcGatheringState mapped = mapGathering(s);
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->gathering = mapped;
        }
        auto shared = shared_;
        sink_->deliver([shared, mapped] {
            std::function<void(RtcGatheringState)> cb;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                cb = shared->callbacks.on_gathering;
            }
            if (cb)
                cb(mapped);
        });
    }
    // Whole descriptions: candidates are read from the local description.
    void OnIceCandidate(const webrtc::IceCandidateInterface*) override {}

private:
    std::shared_ptr<Runtime> rt_;
    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<PeerShared> shared_;
};

void deliverAnswer(const std::shared_ptr<EventSink>& sink, const std::shared_ptr<PeerShared>& shared, bool ok,
                   std::string error)
{
    sink->deliver([shared, ok, error = std::move(error)] {
        std::function<void(bool, const std::string&)> cb;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            cb = shared->callbacks.on_answer;
        }
        if (cb)
            cb(ok, error);
    });
}

class LocalSetObserver : public webrtc::SetLocalDescriptionObserverInterface {
public:
    LocalSetObserver(std::shared_ptr<EventSink> sink, std::shared_ptr<PeerShared> shared)
        : sink_(std::move(sink)), shared_(std::move(shared))
    {
    }
    void OnSetLocalDescriptionComplete(webrtc::RTCError error) override
    {
        deliverAnswer(sink_, shared_, error.ok(), error.ok() ? std::string() : std::string(error.message()));
    }

private:
    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<PeerShared> shared_;
};

// Remote offer set: the answer follows at once, still on the signalling thread (a
// library call chained in the library's own callback; nothing of ours runs here).
class RemoteSetObserver : public webrtc::SetRemoteDescriptionObserverInterface {
public:
    RemoteSetObserver(rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc, std::shared_ptr<EventSink> sink,
                      std::shared_ptr<PeerShared> shared)
        : pc_(std::move(pc)), sink_(std::move(sink)), shared_(std::move(shared))
    {
    }
    void OnSetRemoteDescriptionComplete(webrtc::RTCError error) override
    {
        if (!error.ok()) {
            deliverAnswer(sink_, shared_, false, std::string(error.message()));
            return;
        }
        if (sink_->isClosed())
            return;
        pc_->SetLocalDescription(rtc::make_ref_counted<LocalSetObserver>(sink_, shared_));
    }

private:
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc_;
    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<PeerShared> shared_;
};

class PeerImpl : public RtcPeer {
public:
    PeerImpl(std::shared_ptr<Runtime> rt, std::shared_ptr<EventSink> sink, std::shared_ptr<PeerShared> shared)
        : rt_(std::move(rt)), sink_(std::move(sink)), shared_(std::move(shared)),
          observer_(std::make_unique<Observer>(rt_, sink_, shared_))
    {
        ++g_live_peers;
    }
    ~PeerImpl() override
    {
        close();
        pc_ = nullptr;
        // The peer's own event thread goes last: it may still run a callback that
        // holds the last reference to something of ours.
        std::unique_ptr<RtcEventQueue> queue;
        {
            std::lock_guard<std::mutex> lock(sink_->mutex);
            queue = std::move(sink_->own_queue);
        }
    }

    bool init(const RtcPeerConfig& config, std::string* error)
    {
        webrtc::PeerConnectionInterface::RTCConfiguration rtc_config;
        rtc_config.sdp_semantics = webrtc::SdpSemantics::kUnifiedPlan;
        for (const auto& server : config.ice_servers) {
            webrtc::PeerConnectionInterface::IceServer s;
            s.uri = server.uri;
            s.username = server.user;
            s.password = server.password;
            rtc_config.servers.push_back(s);
        }
        rtc_config.disable_ipv6 = config.prefer_ipv4 || config.loopback_only;
        rtc_config.tcp_candidate_policy = webrtc::PeerConnectionInterface::kTcpCandidatePolicyDisabled;
        webrtc::PeerConnectionDependencies deps(observer_.get());
        if (config.loopback_only) {
            Runtime* raw = rt_.get();
            bool ipv4_only = rtc_config.disable_ipv6;
            deps.allocator = raw->network->BlockingCall([raw, ipv4_only] {
                auto allocator = std::make_unique<cricket::BasicPortAllocator>(raw->loopback_network.get(),
                                                                               raw->socket_factory.get());
                uint32_t flags = allocator->flags() | cricket::PORTALLOCATOR_DISABLE_TCP;
                if (ipv4_only)
                    flags &= ~cricket::PORTALLOCATOR_ENABLE_IPV6;
                allocator->set_flags(flags);
                return allocator;
            });
        }
        auto result = rt_->factory->CreatePeerConnectionOrError(rtc_config, std::move(deps));
        if (!result.ok()) {
            if (error)
                *error = std::string("peer connection refused: ") + result.error().message();
            return false;
        }
        pc_ = result.MoveValue();
        return true;
    }

    bool setRemoteOffer(const std::string& sdp, std::string* error) override
    {
        if (closed_.load()) {
            if (error)
                *error = "the peer is closed";
            return false;
        }
        webrtc::SdpParseError parse_error;
        std::unique_ptr<webrtc::SessionDescriptionInterface> offer =
            webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, sdp, &parse_error);
        if (!offer) {
            if (error)
                *error = "offer refused: " + (parse_error.description.empty() ? std::string("not SDP")
                                                                              : parse_error.description);
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->remote_max_message_size = maxMessageSizeOf(sdp);
        }
        pc_->SetRemoteDescription(std::move(offer),
                                  rtc::make_ref_counted<RemoteSetObserver>(pc_, sink_, shared_));
        return true;
    }

    std::string localDescription() const override
    {
        if (!pc_)
            return {};
        std::string text;
        auto pc = pc_;
        rt_->network->BlockingCall([&text, pc] {
            const webrtc::SessionDescriptionInterface* d = pc->local_description();
            if (d)
                d->ToString(&text);
        });
        return text;
    }
    int localCandidateCount() const override { return countCandidates(localDescription()); }
    RtcGatheringState gatheringState() const override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->gathering;
    }
    RtcPeerState state() const override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->state;
    }
    void requestStats() override
    {
        std::lock_guard<std::mutex> lock(stats_close_mutex_);
        if (closed_.load() || !pc_)
            return;
        // The library keeps its own reference until it delivered.
        auto callback = rtc::make_ref_counted<StatsCallback>(std::weak_ptr<PeerShared>(shared_));
        pc_->GetStats(callback.get());
    }
    RtcStats lastStats() const override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->stats;
    }
    RtcInboundStats inboundStats() const override { return sink_->inboundStats(); }
    void close() override
    {
        // The signalling thread is the network thread: Close waits for a pending stats
        // request's network step, which must already be queued ahead of Close. A
        // GetStats still on its way to the thread would queue that step behind Close,
        // which would then wait for ever.
        std::lock_guard<std::mutex> lock(stats_close_mutex_);
        if (closed_.exchange(true))
            return;
        {
            std::lock_guard<std::mutex> lock(sink_->mutex);
            sink_->closed = true;
        }
        if (pc_)
            pc_->Close();
        --g_live_peers;
    }

private:
    std::shared_ptr<Runtime> rt_;
    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<PeerShared> shared_;
    std::unique_ptr<Observer> observer_;
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc_;
    std::mutex stats_close_mutex_; // a stats request and Close never cross on their way
    std::atomic<bool> closed_{false};
};

} // namespace

const char* rtcSendResultText(RtcSendResult r)
{
    switch (r) {
    case RtcSendResult::Sent: return "sent";
    case RtcSendResult::Closed: return "channel closed";
    case RtcSendResult::QueueFull: return "send queue full";
    case RtcSendResult::TooLarge: return "message over the peer's maximum size";
    }
    return "failed";
}

const char* rtcPeerStateText(RtcPeerState s)
{
    static const char* const kText[] = {"new", "connecting", "connected", "disconnected", "failed", "closed"};
    return kText[static_cast<int>(s)];
}

const char* rtcIceStateText(RtcIceState s)
{
    static const char* const kText[] = {"new",          "checking", "connected", "completed",
                                        "disconnected", "failed",   "closed"};
    return kText[static_cast<int>(s)];
}

std::shared_ptr<RtcPeer> RtcPeer::create(const RtcPeerConfig& config, RtcPeerCallbacks callbacks,
                                         std::string* error)
{
    std::shared_ptr<Runtime> rt = runtime(error);
    if (!rt)
        return nullptr;
    auto sink = std::make_shared<EventSink>();
    {
        // Made under the lock deliver() takes on the library's threads.
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->self = sink;
        if (config.post)
            sink->post = config.post;
        else
            sink->own_queue = std::make_unique<RtcEventQueue>();
    }
    auto shared = std::make_shared<PeerShared>();
    shared->callbacks = std::move(callbacks);
    auto peer = std::make_shared<PeerImpl>(rt, sink, shared);
    if (!peer->init(config, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_runtime != rt) {
        // The runtime was shut down meanwhile.
        if (error)
            *error = "the WebRTC runtime stopped";
        return nullptr;
    }
    auto& peers = rt->peers;
    std::erase_if(peers, [](const std::weak_ptr<PeerImpl>& w) { return w.expired(); });
    peers.push_back(peer);
    return peer;
}

bool RtcRuntime::ensure(std::string* error)
{
    return runtime(error) != nullptr;
}

void RtcRuntime::shutdown()
{
    std::shared_ptr<Runtime> rt;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        rt = std::move(g_runtime);
    }
    if (!rt)
        return;
    for (auto& weak : rt->peers)
        if (auto peer = weak.lock())
            peer->close();
    rt->peers.clear();
    // Peers still held elsewhere keep the runtime (and its threads) until they go.
}

bool RtcRuntime::running()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_runtime != nullptr;
}

int RtcRuntime::livePeers()
{
    return g_live_peers.load();
}

bool RtcRuntime::postToLibraryThreadForTest(std::function<void()> fn)
{
    std::shared_ptr<Runtime> rt = runtime(nullptr);
    if (!rt)
        return false;
    rt->network->PostTask(std::move(fn));
    return true;
}
