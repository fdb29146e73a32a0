// Stream channel of one remote stream: binding, message decoding, reassembly of
// fragmented access units and their hand-over to the player.
#include "p2p/stream/p2p_rtsp_bridge.h"

#include "base/sys_log.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/stream/p2p_open_trace.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

constexpr uint8_t kMsgConfig = 1;
constexpr uint8_t kMsgFragment = 2;
// Shortest fragment payload read at all; shorter ones are dropped without a log.
constexpr size_t kMinPayloadBytes = 3;
// Only the latest decisions are kept, so a long-running stream doesn't grow the list.
constexpr size_t kMaxDecisions = 256;

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Each of the upper bytes is widened before its shift; as a plain int, a first byte of 128 or more
// would overflow when shifted by 24.
uint32_t be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

} // namespace

P2PRtspClientBridge::P2PRtspClientBridge(std::string address, std::string label,
                                         std::shared_ptr<P2PPlayerDelivery> delivery)
    : address_(std::move(address)), label_(std::move(label)), delivery_(std::move(delivery))
{
}

P2PRtspClientBridge::~P2PRtspClientBridge()
{
    stop();
}

int64_t P2PRtspClientBridge::getTickMs() const
{
    if (tick_)
        return tick_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

P2PRtspClientBridge::Counters P2PRtspClientBridge::counters() const
{
    std::lock_guard<std::mutex> lock(countersMutex_);
    return counters_;
}

std::vector<P2PRtspClientBridge::PushDecision> P2PRtspClientBridge::pushDecisions() const
{
    std::lock_guard<std::mutex> lock(countersMutex_);
    return decisions_;
}

// The bridge must be owned by a shared_ptr, since shared_from_this() is used below. onClosed runs
// only when the channel bound here closes by itself, not after stop().
void P2PRtspClientBridge::onDataChannel(const std::shared_ptr<RtcChannel>& channel, std::function<void()> onClosed)
{
    if (!channel)
        return;
    {
        // stop() sets stopped_ before it takes this mutex. So either the flag is seen here, or
        // stop() finds channel_ set and detaches it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_.load())
            return;
        channel_ = channel;
        state_.store(Bound);
    }
    std::shared_ptr<P2PRtspClientBridge> self = shared_from_this();
    log_ios_print(LL_INFO, "[RTSP-BRIDGE] Bound DataChannel '%s' (token=%.256s)\r\n", label_.c_str(),
                  address_.c_str());
    // The channel keeps the callbacks and the bridge keeps the channel. Strong references in the
    // callbacks would make a cycle that keeps both alive.
    std::weak_ptr<P2PRtspClientBridge> weakSelf = self;
    std::weak_ptr<RtcChannel> weakChannel = channel;
    RtcChannel::Callbacks callbacks;
    callbacks.on_open = [weakSelf] {
        if (auto bridge = weakSelf.lock())
            bridge->onChannelOpen();
    };
    callbacks.on_closed = [weakSelf, weakChannel, onClosed] {
        auto bridge = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (bridge && ch)
            bridge->onChannelClosed(ch, onClosed);
    };
    callbacks.on_message = [weakSelf](const std::string& data, bool binary) {
        auto bridge = weakSelf.lock();
        if (bridge && !bridge->stopped())
            bridge->onMessage(data, binary);
    };
    channel->setCallbacks(std::move(callbacks));
    // Open before its callbacks were set: the open event was dropped.
    if (channel->isOpen())
        onChannelOpen();
}

// May run twice for one channel, from the open event and from the isOpen() check after binding.
// That does no harm: the state is the same and the trace keeps the first mark.
void P2PRtspClientBridge::onChannelOpen()
{
    if (stopped_.load())
        return;
    state_.store(Open);
    p2p_open_trace_mark(address_, P2POpenStep::ChannelOpen);
    log_ios_print(LL_INFO, "[RTSP-CH] '%s' OPENED (token=%.256s)\r\n", label_.c_str(), address_.c_str());
}

void P2PRtspClientBridge::onChannelClosed(const std::shared_ptr<RtcChannel>& channel,
                                          const std::function<void()>& onClosed)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A late close of a channel that has since been replaced must not unbind the new one.
        if (stopped_.load() || channel_ != channel)
            return;
        state_.store(Closed);
        channel_.reset();
    }
    log_ios_print(LL_INFO, "[RTSP-CH] '%s' CLOSED (token=%.256s)\r\n", label_.c_str(), address_.c_str());
    // Called without mutex_ held, so the handler may call stop(), which locks it.
    if (onClosed)
        onClosed();
}

void P2PRtspClientBridge::stop(bool closeChannel)
{
    // Only the first caller gets past this line, so a stop text, an owner and the destructor may
    // each call stop(). A stopped bridge can't be bound again.
    if (stopped_.exchange(true))
        return;
    state_.store(Closed);
    std::shared_ptr<RtcChannel> channel;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but used after it, so no channel call is made while mutex_ is
        // held.
        channel = std::move(channel_);
        channel_.reset();
    }
    if (!channel)
        return;
    // The callbacks go first, so the close below runs no on-closed handling.
    channel->setCallbacks({});
    if (closeChannel && channel->isOpen())
        channel->close();
}

void P2PRtspClientBridge::onMessage(const std::string& data, bool binary)
{
    // Counted before the stopped check, so a message that arrives during a stop is still seen
    // here.
    messagesSeen_.fetch_add(1);
    if (stopped_.load())
        return;
    if (binary)
        handleBinary(data);
    else
        handleText(data);
}

// Byte 0 is the message type and the body starts at byte 2. Byte 1 is the codec in a config
// message and is not read in a fragment.
void P2PRtspClientBridge::handleBinary(const std::string& data)
{
    const size_t n = data.size();
    if (n < 2)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const uint8_t type = bytes[0];
    if (type == kMsgConfig) {
        const int codec = bytes[1];
        const size_t len = n - 2;
        log_ios_print(LL_INFO, "[RTSP-CLIENT][%s] CONFIG: codec=%d extradata=%zu bytes\n", label_.c_str(), codec, len);
        p2p_open_trace_mark(address_, P2POpenStep::Config);
        {
            std::lock_guard<std::mutex> lock(countersMutex_);
            counters_.configs++;
            counters_.lastConfigCodec = codec;
            counters_.lastConfigBytes = len;
        }
        // Empty extradata is passed as a null pointer with length 0, not as a pointer past the end
        // of the message.
        if (!stopped_.load() && delivery_)
            p2p_delivery_config(delivery_.get(), codec, len > 0 ? bytes + 2 : nullptr, static_cast<int>(len));
        return;
    }
    if (type == kMsgFragment) {
        const size_t len = n - 2;
        if (len < kMinPayloadBytes)
            return;
        if (len > kMaxPayloadBytes) {
            log_ios_print(LL_WARN, "[RTSP-CLIENT][%s] Abnormal RTP payload: %zu bytes -> DROP\n", label_.c_str(), len);
            std::lock_guard<std::mutex> lock(countersMutex_);
            counters_.fragmentsAbnormal++;
            return;
        }
        handleRtpFragment(bytes + 2, len);
        return;
    }
    log_ios_print(LL_WARN, "[RTSP-CLIENT][%s] Unknown P2P RTSP msg type=%u (size=%zu)\n", label_.c_str(),
                  static_cast<unsigned>(type), n);
    std::lock_guard<std::mutex> lock(countersMutex_);
    counters_.unknownMessages++;
}

void P2PRtspClientBridge::handleText(const std::string& data)
{
    log_ios_print(LL_INFO, "[RTSP-BRIDGE] Text msg: %.200s\r\n", data.c_str());
    // With exceptions turned off, bad JSON gives a discarded value, so a malformed text is ignored
    // instead of throwing into the channel's callback.
    nlohmann::json message = nlohmann::json::parse(data, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return;
    auto it = message.find("type");
    if (it == message.end() || !it->is_string())
        return;
    const std::string type = it->get<std::string>();
    if (type == "rtpInit") {
        log_ios_print(LL_INFO, "[RTSP-BRIDGE] rtpInit received (channel=%s)\r\n", label_.c_str());
    } else if (type == "play") {
        log_ios_print(LL_INFO, "[RTSP-BRIDGE] PLAY command received\r\n");
    } else if (type == "stop") {
        log_ios_print(LL_INFO, "[RTSP-BRIDGE] STOP command received\r\n");
        {
            std::lock_guard<std::mutex> lock(countersMutex_);
            counters_.stopTexts++;
        }
        // Of the three known types only this one changes anything; the others are just logged. The
        // callback that led here holds a shared_ptr, so the bridge outlives the call.
        stop();
    }
}

// Takes countersMutex_, so a caller must not hold it. The peak size stays, only the current one
// goes back to 0.
void P2PRtspClientBridge::clearAssembly()
{
    assembly_ = FrameAssembly();
    assembling_.store(false);
    std::lock_guard<std::mutex> lock(countersMutex_);
    counters_.assemblyBytes = 0;
}

void P2PRtspClientBridge::dropFrameOverBounds(const char* why, size_t value)
{
    clearAssembly();
    bool warn;
    {
        std::lock_guard<std::mutex> lock(countersMutex_);
        counters_.framesOverBounds++;
        // Decided under the lock and logged after it, so only one caller gets to write the line.
        warn = counters_.boundWarnings == 0;
        if (warn)
            counters_.boundWarnings++;
    }
    // One line per stream: a hostile agent repeats it for every frame.
    if (warn)
        log_ios_print(LL_WARN,
                      "[RTSP-CLIENT][%s] Frame dropped: %s (%zu; at most %u fragments of %zu bytes in all); "
                      "later drops of this stream are not logged\n",
                      label_.c_str(), why, value, kMaxFragments, kMaxFrameBytes);
}

// The header carries the fragment count in bytes 0 and 1, the index in 2 and 3 and the total frame
// size in 4 to 7, all big-endian. The count and total of the fragment that starts a frame hold for
// the whole frame; later fragments' values are not compared with them.
void P2PRtspClientBridge::handleRtpFragment(const uint8_t* payload, size_t length)
{
    if (payload == nullptr || length < kFragmentHeaderBytes) {
        log_ios_print(LL_WARN, "[RTSP-CLIENT] handleRtpFragment: payload too small (%zu)\n", length);
        std::lock_guard<std::mutex> lock(countersMutex_);
        counters_.fragmentsTooSmall++;
        return;
    }
    const uint16_t count = be16(payload);
    const uint8_t* data = payload + kFragmentHeaderBytes;
    const size_t dataLen = length - kFragmentHeaderBytes;
    // A whole frame: delivered at once, any frame being assembled is left as it is.
    if (count == 1) {
        pushFrameWithPacing(data, dataLen);
        return;
    }
    const uint16_t index = be16(payload + 2);
    const uint32_t total = be32(payload + 4);
    // Index 0 restarts the assembly even in the middle of a frame, so the other fragments must
    // come after it, in whatever order. Of three fragments, 0, 2, 1 completes; with 1, 0, 2 the
    // first is discarded and the frame stays one short.
    if (!assembling_.load() || index == 0) {
        // Both limits are checked before the resize, so a message can't make the bridge allocate
        // more slots than kMaxFragments.
        if (count == 0 || count > kMaxFragments) {
            dropFrameOverBounds("fragment count", count);
            return;
        }
        if (total > kMaxFrameBytes) {
            dropFrameOverBounds("announced size", total);
            return;
        }
        // A partly built frame is discarded: fragments carry no frame number.
        assembly_ = FrameAssembly();
        assembly_.fragmentCount = count;
        assembly_.expectedSize = total;
        assembly_.fragments.resize(count);
        assembly_.present.assign(count, 0);
        assembling_.store(true);
    }
    // Compared with the count stored at the start of the frame, which is the size of both vectors,
    // and not with the count in this fragment.
    if (index >= assembly_.fragmentCount) {
        std::lock_guard<std::mutex> lock(countersMutex_);
        counters_.fragmentsOutOfRange++;
        return;
    }
    // A separate flag is needed because a fragment may carry no data, so an empty slot doesn't
    // prove that it is missing. The first copy is kept.
    if (assembly_.present[index] != 0) {
        std::lock_guard<std::mutex> lock(countersMutex_);
        counters_.fragmentsDuplicate++;
        return;
    }
    // The announced total bounds what the frame may hold (and it is at most kMaxFrameBytes).
    if (dataLen > assembly_.expectedSize - assembly_.heldBytes) {
        // With 2,500 bytes announced and 2,400 held, 100 more fit and 101 drop the whole frame.
        dropFrameOverBounds("fragments past the announced size", assembly_.heldBytes + dataLen);
        return;
    }
    assembly_.fragments[index].assign(data, data + dataLen);
    assembly_.present[index] = 1;
    // The check above keeps this at or below expectedSize, so its unsigned subtraction can't wrap.
    assembly_.heldBytes += dataLen;
    assembly_.received++;
    {
        std::lock_guard<std::mutex> lock(countersMutex_);
        counters_.assemblyBytes = assembly_.heldBytes;
        if (assembly_.heldBytes > counters_.peakAssemblyBytes)
            counters_.peakAssemblyBytes = assembly_.heldBytes;
    }
    // Duplicates were turned away above, so equal numbers mean that every index is present.
    if (assembly_.received != assembly_.fragmentCount)
        return;
    // More than the announced size was refused earlier, so a mismatch here means too few bytes.
    if (assembly_.heldBytes == assembly_.expectedSize) {
        frame_.clear();
        frame_.reserve(assembly_.heldBytes);
        // Joined by index, so the order of arrival after fragment 0 doesn't matter.
        for (const auto& fragment : assembly_.fragments)
            frame_.insert(frame_.end(), fragment.begin(), fragment.end());
        // The bytes are already in frame_, so the fragments can be freed before the player is
        // called.
        clearAssembly();
        pushFrameWithPacing(frame_.data(), frame_.size());
        return;
    }
    // Logged before clearAssembly(), which resets both numbers.
    log_ios_print(LL_WARN, "[RTSP-CLIENT] Dropped corrupted frame (assembled=%zu expected=%u)\n", assembly_.heldBytes,
                  assembly_.expectedSize);
    clearAssembly();
    std::lock_guard<std::mutex> lock(countersMutex_);
    counters_.framesCorrupted++;
}

void P2PRtspClientBridge::pushFrameWithPacing(const uint8_t* frame, size_t length)
{
    if (stopped_.load())
        return;
    // No sleep here: this thread carries every channel and SOAP reply of the
    // session, and the player paces by frame rate itself. The decision is recorded.
    const int64_t now = getTickMs();
    // The first push has no predecessor and records -1. Pushes at 1000 and 1040 ms record a gap of
    // 40.
    const int64_t gap = lastPushMs_ != 0 ? now - lastPushMs_ : -1;
    // 0 stands for "nothing pushed yet", so a clock reading of 0 is stored as 1.
    lastPushMs_ = now != 0 ? now : 1;
    {
        std::lock_guard<std::mutex> lock(countersMutex_);
        if (decisions_.size() >= kMaxDecisions)
            decisions_.erase(decisions_.begin());
        decisions_.push_back(PushDecision{gap, 0});
        counters_.framesDelivered++;
    }
    // The trace ignores repeated marks anyway; this flag saves taking its global lock for every
    // frame.
    if (!unitTraced_) {
        unitTraced_ = true;
        p2p_open_trace_mark(address_, P2POpenStep::FirstUnit);
    }
    // The observer comes before the checks below, so it also sees empty frames and those of a
    // bridge without a player.
    if (frameObserver_)
        frameObserver_(frame, length);
    // The player takes the length as an int, so a larger one must not reach the cast.
    if (!delivery_ || length == 0 || length > static_cast<size_t>(INT32_MAX))
        return;
    // The player takes a writable pointer: it gets the bridge's own copy.
    if (frame != frame_.data())
        frame_.assign(frame, frame + length);
    // Checked again because the observer or another thread may have stopped the bridge since the
    // check on entry.
    if (!stopped_.load())
        p2p_delivery_push(delivery_.get(), frame_.data(), static_cast<int>(frame_.size()));
}
