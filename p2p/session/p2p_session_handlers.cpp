// The session's handlers: the connection hooks drive the statistics monitor, the
// answer and the supervisor; the control channel "onvifch" is bound, opened and
// closed here, and its messages (PONG in, PONG_OK out, stream notes, device list,
// SOAP replies) are routed.
#include "p2p/session/p2p_session_handlers.h"

#include "base/sys_log.h"
#include "p2p/control/p2p_control_message.h"
#include "p2p/control/p2p_devlist.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/session/p2p_answer_state.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_session_records.h"
#include "p2p/session/p2p_session_seams.h"
#include "p2p/session/p2p_session_state.h"
#include "p2p/session/p2p_stats_monitor.h"
#include "p2p/session/p2p_supervisor.h"
#include "p2p/signal/signal_client.h"
#include "p2p/stream/p2p_stream_table.h"
#include "p2p/stream/stream_label.h"

#include <atomic>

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

// The numbering the session keeps: 0 New, 1 Checking, 2 Connected,
// 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
int iceStateNumber(RtcIceState state)
{
    switch (state) {
    case RtcIceState::New: return 0;
    case RtcIceState::Checking: return 1;
    case RtcIceState::Connected: return 2;
    case RtcIceState::Completed: return 3;
    case RtcIceState::Failed: return 4;
    case RtcIceState::Disconnected: return 5;
    case RtcIceState::Closed: return 6;
    }
    return 0;
}

} // namespace

std::shared_ptr<RtcChannel> P2PSessionHandlers::controlChannel() const
{
    return view_.conn->currentControl();
}

bool P2PSessionHandlers::isCurrentConnection(const std::shared_ptr<RtcPeer>& pc) const
{
    return view_.conn->isCurrent(pc);
}

void P2PSessionHandlers::bindIncomingChannel(const std::shared_ptr<RtcPeer>& pc, std::shared_ptr<RtcChannel> channel)
{
    if (!channel)
        return;
    const std::string label = channel->label();
    if (label.rfind(P2P_STREAM_LABEL_PREFIX, 0) == 0) {
        view_.streams->accept(pc, channel);
        return;
    }
    if (label != kControlLabel) {
        view_.seams->counters.unknownChannels.fetch_add(1);
        log_ios_print(LL_ERROR, "[P2P] Unknown DataChannel received: '%.64s'\r\n", label.c_str());
        return;
    }
    setupClientOnvifChannel(channel);
}

void P2PSessionHandlers::setupClientOnvifChannel(const std::shared_ptr<RtcChannel>& channel)
{
    std::shared_ptr<RtcChannel> previous;
    {
        std::lock_guard<std::mutex> lock(view_.conn->mutex);
        if (view_.conn->control != channel)
            view_.conn->controlToken = lastControlToken.fetch_add(1) + 1;
        previous = std::move(view_.conn->control);
        view_.conn->control = channel;
    }
    // Released outside the lock, not closed.
    previous.reset();
    // The session is held while a callback runs; it owns these handlers.
    std::weak_ptr<void> weakSelf = view_.session();
    P2PSessionHandlers* handlers = this;
    std::weak_ptr<RtcChannel> weakChannel = channel;
    RtcChannel::Callbacks callbacks;
    callbacks.on_open = [weakSelf, handlers, weakChannel] {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            handlers->onControlOpen(ch);
    };
    callbacks.on_closed = [weakSelf, handlers, weakChannel] {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            handlers->onControlClosed(ch);
    };
    callbacks.on_message = [weakSelf, handlers, weakChannel](const std::string& data, bool binary) {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            handlers->onControlMessage(ch, data, binary);
    };
    channel->setCallbacks(std::move(callbacks));
    // Open before its callbacks were set: the open event was dropped.
    if (channel->isOpen())
        onControlOpen(channel);
}

void P2PSessionHandlers::onControlOpen(const std::shared_ptr<RtcChannel>& channel)
{
    {
        std::lock_guard<std::mutex> lock(*view_.lifecycle);
        if (!view_.flags->running.load() || controlChannel() != channel)
            return;
        if (view_.flags->dcOpened.exchange(true))
            return; // this channel's open was handled already
    }
    view_.clearStateReason();
    const int64_t now = view_.clock->nowMs();
    view_.marks->openedAtMs.store(now);
    view_.marks->lastMessageAtMs.store(now);
    view_.marks->deviceListSinceOpen.store(false);
    log_ios_print(LL_INFO, "[Client] ONVIF DataChannel open\r\n");
    view_.emit(P2PSessionEvent::ChannelOpen, std::string());
    // The session runs over the channel now; signalling is done with.
    view_.signal->closeWebSocket();
    view_.heartbeat(true);
    startControlWorkers(channel);
}

void P2PSessionHandlers::onControlClosed(const std::shared_ptr<RtcChannel>& channel)
{
    if (controlChannel() != channel)
        return;
    view_.flags->dcOpened.store(false);
    // The session cannot go on without it, though the connection stays up: the
    // supervisor heals the loss like any other (the flag just cleared cannot tell it).
    if (view_.flags->running.load())
        view_.marks->closed.store(true);
    view_.heartbeat(false);
    log_ios_print(LL_WARN, "[Client] ONVIF DataChannel closed\r\n");
    view_.devices->withdraw();
    view_.emit(P2PSessionEvent::ChannelClosed, std::string());
    {
        std::lock_guard<std::mutex> lock(view_.conn->mutex);
        if (view_.conn->control == channel) {
            view_.conn->control.reset();
            view_.conn->controlToken = 0;
        }
    }
    channel->setCallbacks({});
}

void P2PSessionHandlers::onControlMessage(const std::shared_ptr<RtcChannel>& channel, const std::string& data,
                                          bool binary)
{
    if (controlChannel() != channel)
        return;
    view_.marks->lastMessageAtMs.store(view_.clock->nowMs());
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
        view_.stats->noteHeartbeatRoundTrip(view_.seams->lastPingMs());
        view_.emit(P2PSessionEvent::Pong, std::string());
        if (channel->isOpen() && rtcSent(channel->sendText("PONG_OK")))
            view_.seams->counters.pongOksSent.fetch_add(1);
        break;
    case ControlKind::StreamOpened:
        view_.streams->noteOpened();
        break;
    case ControlKind::StreamClosed:
        view_.streams->noteClosed();
        break;
    case ControlKind::DeviceList:
        view_.marks->deviceListSinceOpen.store(true);
        view_.devices->onMessage(data);
        break;
    case ControlKind::SoapReply:
        view_.soap->onReply(data);
        break;
    }
}

void P2PSessionHandlers::startControlWorkers(const std::shared_ptr<RtcChannel>& channel)
{
    p2p__set_ready(1);
    if (view_.flags->running.load() && controlChannel() == channel && channel->isOpen())
        channel->sendText(kP2PGetDevList);
    std::weak_ptr<void> weakSelf = view_.session();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    P2PAgentDeviceList* devices = view_.devices;
    P2PSoapClient* soap = view_.soap;
    view_.launchWorker([weakSelf, devices, weakChannel] {
        if (auto self = weakSelf.lock())
            devices->pollLoop(weakChannel);
    });
    view_.launchWorker([weakSelf, soap] {
        if (auto self = weakSelf.lock())
            soap->warmUp();
    });
}

RtcPeerCallbacks P2PSessionHandlers::makeHooks(const std::shared_ptr<std::weak_ptr<RtcPeer>>& pcSlot)
{
    std::weak_ptr<void> weak = view_.session();
    P2PSessionHandlers* handlers = this;
    // Each hook runs on the event thread; it finds its session and connection, and
    // does nothing for a session that stopped or a connection that was replaced.
    auto guarded = [weak, handlers, pcSlot](auto fn) {
        return [weak, handlers, pcSlot, fn](auto... args) {
            std::shared_ptr<void> self = weak.lock();
            std::shared_ptr<RtcPeer> pc = pcSlot->lock();
            if (!self || !pc || !handlers->view_.flags->running.load() || !handlers->isCurrentConnection(pc))
                return;
            fn(handlers, pc, args...);
        };
    };
    RtcPeerCallbacks hooks;
    hooks.on_state = guarded([](P2PSessionHandlers* self, const std::shared_ptr<RtcPeer>& pc, RtcPeerState state) {
        self->onConnectionState(pc, state);
    });
    hooks.on_ice_state = guarded([](P2PSessionHandlers* self, const std::shared_ptr<RtcPeer>& pc, RtcIceState state) {
        self->onIceState(pc, state);
    });
    hooks.on_gathering =
        guarded([](P2PSessionHandlers* self, const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state) {
            self->onGathering(pc, state);
        });
    hooks.on_answer = guarded([](P2PSessionHandlers* self, const std::shared_ptr<RtcPeer>& pc, bool ok,
                                 const std::string& error) { self->onLocalAnswer(pc, ok, error); });
    hooks.on_data_channel = guarded([](P2PSessionHandlers* self, const std::shared_ptr<RtcPeer>& pc,
                                       std::shared_ptr<RtcChannel> channel) {
        self->bindIncomingChannel(pc, std::move(channel));
    });
    return hooks;
}

void P2PSessionHandlers::onLocalAnswer(const std::shared_ptr<RtcPeer>& pc, bool ok, const std::string& error)
{
    if (!ok) {
        log_ios_print(LL_ERROR, "[Client] The offer was not answered: %s\r\n", error.c_str());
        return;
    }
    log_ios_print(LL_INFO, "[Client] LocalDescription set, type=answer\r\n");
    view_.answer->noteLocalDescription(pc, *view_.clock);
    // Whole descriptions: with loopback-only or host candidates the answer may
    // already hold its first candidate.
    view_.sendAnswer(pc, "local ANSWER with candidates");
}

void P2PSessionHandlers::onGathering(const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state)
{
    if (state != RtcGatheringState::Complete)
        return;
    log_ios_print(LL_INFO, "[Client] ICE gathering complete; ensuring ANSWER is sent.\r\n");
    view_.sendAnswer(pc, "ICE gathering complete");
}

void P2PSessionHandlers::onConnectionState(const std::shared_ptr<RtcPeer>& pc, RtcPeerState state)
{
    log_ios_print(LL_INFO, "[RTC-CLIENT] State -> %s\r\n", rtcPeerStateText(state));
    // A replaced connection's late fall says nothing of the current one: acting on
    // it would restart the new session at once and undo the back-off.
    if (!isCurrentConnection(pc))
        return;
    if (state == RtcPeerState::Connected) {
        view_.flags->hadConnection.store(true);
        log_ios_print(LL_INFO, "[P2P] CONNECTED -> starting RTT monitor\r\n");
        view_.statsMonitor(true);
        // After a lost control channel the back-off holds until a channel lasts:
        // an agent that keeps dropping it is not reconnected at the first step forever.
        P2PClientSupervisor* supervisor = view_.supervisor();
        if (supervisor && !supervisor->inChannelLossRun())
            supervisor->resetBackoff();
        return;
    }
    if (state == RtcPeerState::Disconnected || state == RtcPeerState::Failed || state == RtcPeerState::Closed) {
        view_.flags->offerApplied.store(false);
        view_.flags->dcOpened.store(false);
        log_ios_print(LL_WARN, "[P2P] RTC-State DOWN (%s) -> resetting offer + dcOpened\r\n", rtcPeerStateText(state));
        view_.emit(P2PSessionEvent::ConnectionDown, rtcPeerStateText(state));
        // Only a connection that was up asks for an immediate restart; one that never
        // came up (an offer left behind by an agent that is gone) keeps the back-off.
        P2PClientSupervisor* supervisor = view_.supervisor();
        if (supervisor && view_.flags->hadConnection.exchange(false)) {
            log_ios_print(LL_WARN, "[P2P] FAST-RESTART triggered\r\n");
            supervisor->forceImmediateReconnect();
        }
        view_.statsMonitor(false);
    }
}

void P2PSessionHandlers::onIceState(const std::shared_ptr<RtcPeer>& pc, RtcIceState state)
{
    if (!isCurrentConnection(pc))
        return; // a replaced connection's ICE says nothing of the current one
    const int number = iceStateNumber(state);
    view_.flags->iceState.store(number);
    log_ios_print(LL_INFO, "[ICE-CLIENT] State -> %s\r\n", rtcIceStateText(state));
    if (number == 4 || number == 5 || number == 6) {
        view_.flags->offerApplied.store(false);
        view_.flags->dcOpened.store(false);
        log_ios_print(LL_WARN, "[P2P] ICE-State DOWN (%s) -> resetting offer + dcOpened\r\n", rtcIceStateText(state));
    } else if (number == 2 || number == 3) {
        view_.flags->hadConnection.store(true);
        view_.emit(P2PSessionEvent::IceConnected, std::string());
        view_.sendAnswer(pc, "direct ICE connected");
    }
}
