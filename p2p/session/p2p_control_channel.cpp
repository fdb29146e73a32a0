// The control channel "onvifch": binding of the channels the agent opens, the open
// and close handlers, and the heartbeat's messages (PING out, PONG in, PONG_OK out).
#include "p2p/session/p2p_rtc_peer.h"

#include "base/sys_log.h"
#include "p2p/control/p2p_control_message.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/stream/p2p_stream_table.h"
#include "p2p/stream/stream_label.h"


namespace {

constexpr const char* kControlLabel = "onvifch";

// The last control channel token given, across sessions: a tile that kept one never
// finds it naming another channel.
std::atomic<uint64_t> lastControlToken{0};

// The control messages the session takes in (on the event thread): the plain text or
// the JSON "type" each goes by.
enum class ControlKind { Pong, StreamOpened, StreamClosed, DeviceList, SoapReply };

struct ControlMessage {
    bool json;
    const char* name;
    ControlKind kind;
};

constexpr ControlMessage kControlMessages[] = {
    {false, "PONG", ControlKind::Pong},
    {true, "streamOpened", ControlKind::StreamOpened},
    {true, "streamClosed", ControlKind::StreamClosed},
    {true, "devlist", ControlKind::DeviceList},
    {true, "soapResp", ControlKind::SoapReply},
};

// The table's entry for a text or a JSON type; null for none.
const ControlMessage* findControlMessage(bool json, const std::string& name)
{
    if (name.empty())
        return nullptr;
    for (const ControlMessage& message : kControlMessages) {
        if (message.json == json && name == message.name)
            return &message;
    }
    return nullptr;
}

} // namespace

void P2PRtcPeer::bindIncomingChannel(const std::shared_ptr<RtcPeer>& pc, std::shared_ptr<RtcChannel> channel)
{
    if (!channel)
        return;
    const std::string label = channel->label();
    if (label.rfind(P2P_STREAM_LABEL_PREFIX, 0) == 0) {
        streams_->accept(pc, channel);
        return;
    }
    if (label != kControlLabel) {
        seams_.counters.unknownChannels.fetch_add(1);
        log_ios_print(LL_ERROR, "[P2P] Unknown DataChannel received: '%.64s'\r\n", label.c_str());
        return;
    }
    setupClientOnvifChannel(channel);
}

void P2PRtcPeer::setupClientOnvifChannel(const std::shared_ptr<RtcChannel>& channel)
{
    std::shared_ptr<RtcChannel> previous;
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        if (controlChannel_ != channel)
            controlToken_ = lastControlToken.fetch_add(1) + 1;
        previous = std::move(controlChannel_);
        controlChannel_ = channel;
    }
    // Released outside the lock, not closed.
    previous.reset();
    std::weak_ptr<P2PRtcPeer> weakSelf = weak_from_this();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    RtcChannel::Callbacks callbacks;
    callbacks.on_open = [weakSelf, weakChannel] {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            self->onControlOpen(ch);
    };
    callbacks.on_closed = [weakSelf, weakChannel] {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            self->onControlClosed(ch);
    };
    callbacks.on_message = [weakSelf, weakChannel](const std::string& data, bool binary) {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            self->onControlMessage(ch, data, binary);
    };
    channel->setCallbacks(std::move(callbacks));
    // Open before its callbacks were set: the open event was dropped.
    if (channel->isOpen())
        onControlOpen(channel);
}

void P2PRtcPeer::onControlOpen(const std::shared_ptr<RtcChannel>& channel)
{
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        if (!running_.load() || getCtlChannel() != channel)
            return;
        if (dcOpened_.exchange(true))
            return; // this channel's open was handled already
    }
    setStateReason(nullptr);
    const int64_t now = clock_->nowMs();
    marks_.openedAtMs.store(now);
    marks_.lastMessageAtMs.store(now);
    marks_.deviceListSinceOpen.store(false);
    log_ios_print(LL_INFO, "[Client] ONVIF DataChannel open\r\n");
    emit(P2PSessionEvent::ChannelOpen);
    // The session runs over the channel now; signalling is done with.
    signal_.closeWebSocket();
    startHeartbeat();
    startControlWorkers(channel);
}

void P2PRtcPeer::onControlClosed(const std::shared_ptr<RtcChannel>& channel)
{
    if (getCtlChannel() != channel)
        return;
    dcOpened_.store(false);
    // The session cannot go on without it, though the connection stays up: the
    // supervisor heals the loss like any other (the flag just cleared cannot tell it).
    if (running_.load())
        marks_.closed.store(true);
    stopHeartbeat();
    log_ios_print(LL_WARN, "[Client] ONVIF DataChannel closed\r\n");
    devices_->withdraw();
    emit(P2PSessionEvent::ChannelClosed);
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        if (controlChannel_ == channel) {
            controlChannel_.reset();
            controlToken_ = 0;
        }
    }
    channel->setCallbacks({});
}

void P2PRtcPeer::onControlMessage(const std::shared_ptr<RtcChannel>& channel, const std::string& data, bool binary)
{
    if (getCtlChannel() != channel)
        return;
    marks_.lastMessageAtMs.store(clock_->nowMs());
    if (binary) {
        log_ios_print(LL_INFO, "[Client] Binary on onvifch (%zu bytes)\r\n", data.size());
        return;
    }
    // The one plain text ("PONG") goes by its text, JSON messages by their "type";
    // anything else is dropped without a word.
    const ControlMessage* message = findControlMessage(false, data);
    if (message == nullptr)
        message = findControlMessage(true, p2pControlMessageType(data));
    if (message == nullptr)
        return;
    switch (message->kind) {
    case ControlKind::Pong:
        log_ios_print(LL_DEBUG, "[P2P-CLIENT][HEALTH] PONG RX -> sending PONG_OK\r\n");
        stats_.noteHeartbeatRoundTrip(seams_.lastPingMs());
        emit(P2PSessionEvent::Pong);
        if (channel->isOpen() && rtcSent(channel->sendText("PONG_OK")))
            seams_.counters.pongOksSent.fetch_add(1);
        break;
    case ControlKind::StreamOpened:
        streams_->noteOpened();
        break;
    case ControlKind::StreamClosed:
        streams_->noteClosed();
        break;
    case ControlKind::DeviceList:
        marks_.deviceListSinceOpen.store(true);
        devices_->onMessage(data);
        break;
    case ControlKind::SoapReply:
        soap_->onReply(data);
        break;
    }
}

void P2PRtcPeer::startControlWorkers(const std::shared_ptr<RtcChannel>& channel)
{
    p2p__set_ready(1);
    if (running_.load() && getCtlChannel() == channel && channel->isOpen())
        channel->sendText(kP2PGetDevList);
    std::weak_ptr<P2PRtcPeer> weakSelf = weak_from_this();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    launchBackgroundWorker([weakSelf, weakChannel] {
        if (auto self = weakSelf.lock())
            self->devices_->pollLoop(weakChannel);
    });
    launchBackgroundWorker([weakSelf] {
        if (auto self = weakSelf.lock())
            self->soap_->warmUp();
    });
}
