// The stream table of a session: attach ("openStream"), the acceptance of the
// agent's "rtspch" channels, release ("closeStream"), forced stop, the agent's
// stream notices and the session's stop of every stream.
//
// The agent opens one channel per "openStream", in request order, all with the
// address's label. A request dropped before its channel came leaves that channel
// due: when it comes with no request waiting it is closed; when it binds the next
// request of the address first, the binding stays unsure until the request's own
// channel replaces it, or the stale one closes and the request waits again. A stale
// channel that comes with no request waiting is closed, unless its request was ended
// with "closeStream": the agent closes that one itself, and a close from both ends at
// once leaves the stream id taken in the library while the agent may already reuse it
// for the next channel, whose opening the library then refuses. So neither a stale
// channel bound and then replaced, nor a bound stream stopped after "closeStream", is
// closed from our end when the agent was told.
//
// Lock order: the table's lock, then the session's connection lock inside it. Calls
// into the channels (send, close, callbacks) and bridge stops are made outside both.
#include "p2p/stream/p2p_stream_table.h"

#include "base/sys_log.h"
#include "media/player/rtsp_player.h"
#include "p2p/stream/p2p_open_trace.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/stream/p2p_rtsp_bridge.h"
#include "p2p/stream/stream_label.h"

#include <nlohmann/json.hpp>

namespace {

// {"hash":…,"label":…,"type":…,"url":…}: compact, keys in order.
std::string streamRequest(const char* type, const std::string& address, const std::string& label)
{
    nlohmann::json request;
    request["hash"] = label.substr(std::char_traits<char>::length(P2P_STREAM_LABEL_PREFIX));
    request["label"] = label;
    request["type"] = type;
    request["url"] = address;
    return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

P2PStreamTable::P2PStreamTable(SessionView session)
    : session_(std::move(session))
{
}

int P2PStreamTable::attachPlayerToRtspToken(const std::string& address, CRtspPlayer* player, uint64_t controlToken)
{
    // No token: the session's channel. A token whose channel is gone names none: not
    // ready, as for any channel that is no longer the session's.
    std::shared_ptr<RtcChannel> control = session_.controlChannelOf(controlToken);
    if (player == nullptr) {
        log_ios_print(LL_ERROR, "[P2P-RTSP] Cannot attach an invalid player.\n");
        return 3;
    }
    return attach(address, player->p2pDelivery(), control, controlToken != 0 && !control);
}

int P2PStreamTable::attach(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                           const std::shared_ptr<RtcChannel>& control, bool controlGone)
{
    if (!delivery || address.empty()) {
        log_ios_print(LL_ERROR, "[P2P-RTSP] Cannot attach an invalid player.\n");
        return 3;
    }
    std::shared_ptr<RtcChannel> channel = control || controlGone ? control : session_.controlChannel();
    if (!channel || !channel->isOpen())
        return 1;
    const std::string label = streamLabelFor(address);
    if (label.empty())
        return 3;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!session_.running() || session_.controlChannel() != channel)
            return 1;
        if (bridges_.count(label) != 0 || pendingBindings_.count(address) != 0) {
            log_ios_print(LL_WARN, "[P2P-RTSP] Stream is already running.\n");
            return 2;
        }
        pendingBindings_[address] = delivery;
        closeStreamSent_.erase(label);
    }
    if (channel->isOpen()) {
        const RtcSendResult sent = channel->sendText(streamRequest("openStream", address, label));
        if (rtcSent(sent)) {
            counters_.openStreamsSent.fetch_add(1);
            p2p_open_trace_mark(address, P2POpenStep::RequestSent);
            log_ios_print(LL_DEBUG, "[P2P-RTSP] openStream submitted.\r\n");
            return 0;
        }
        log_ios_print(LL_WARN, "[P2P-RTSP] Could not submit openStream (%s).\r\n", rtcSendResultText(sent));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pendingBindings_.find(address);
        if (it != pendingBindings_.end() && it->second == delivery)
            pendingBindings_.erase(it);
    }
    return channel->isOpen() ? 3 : 1;
}

bool P2PStreamTable::hasRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery) const
{
    const std::string label = streamLabelFor(address);
    std::lock_guard<std::mutex> lock(mutex_);
    auto pending = pendingBindings_.find(address);
    if (pending != pendingBindings_.end() && pending->second == delivery)
        return true;
    auto it = bridges_.find(label);
    return it != bridges_.end() && it->second->delivery() == delivery && !it->second->stopped() &&
           it->second->state() != P2PRtspClientBridge::Closed;
}

bool P2PStreamTable::takeStaleChannel(const std::string& label, bool* agentCloses)
{
    auto due = staleChannelsDue_.find(label);
    if (due == staleChannelsDue_.end() || due->second.empty())
        return false;
    // Channels come in request order: the oldest due one is this.
    if (agentCloses)
        *agentCloses = due->second.front();
    due->second.pop_front();
    if (due->second.empty())
        staleChannelsDue_.erase(due);
    return true;
}

void P2PStreamTable::accept(const std::shared_ptr<RtcPeer>& pc, const std::shared_ptr<RtcChannel>& channel)
{
    const std::string label = channel->label();
    std::shared_ptr<P2PRtspClientBridge> bridge;
    std::shared_ptr<P2PRtspClientBridge> replaced;
    bool stale = false;
    bool agentCloses = false;
    bool replacedAgentCloses = false;
    // The hash is compared as the client writes it: an upper-case digit matches nothing.
    if (streamLabelWellFormed(label)) {
        const std::string hash = label.substr(std::char_traits<char>::length(P2P_STREAM_LABEL_PREFIX));
        std::lock_guard<std::mutex> lock(mutex_);
        auto existing = bridges_.find(label);
        if (!session_.running() || !session_.isCurrentConnection(pc)) {
            // a channel of an ended connection
        } else if (existing != bridges_.end()) {
            // A later channel of the label is the request's own when the bound one may be stale.
            auto unsure = unsureBindings_.find(label);
            if (unsure != unsureBindings_.end()) {
                replaced = existing->second;
                replacedAgentCloses = unsure->second;
                bridge = std::make_shared<P2PRtspClientBridge>(replaced->address(), label, replaced->delivery());
                existing->second = bridge;
                channels_[label] = channel;
                bool nextAgentCloses = false;
                if (takeStaleChannel(label, &nextAgentCloses))
                    unsure->second = nextAgentCloses;
                else
                    unsureBindings_.erase(unsure);
            }
        } else {
            for (auto it = pendingBindings_.begin(); it != pendingBindings_.end(); ++it) {
                if (streamHashFor(it->first) != hash)
                    continue;
                bridge = std::make_shared<P2PRtspClientBridge>(it->first, label, it->second);
                channels_[label] = channel;
                bridges_[label] = bridge;
                pendingBindings_.erase(it);
                bool staleAgentCloses = false;
                if (takeStaleChannel(label, &staleAgentCloses))
                    unsureBindings_[label] = staleAgentCloses;
                break;
            }
            if (!bridge)
                stale = takeStaleChannel(label, &agentCloses);
        }
    }
    if (replaced && replacedAgentCloses) {
        // Its request was sent "closeStream": the agent closes the stale channel, and a
        // close from our end as well would keep its stream id taken.
        log_ios_print(LL_INFO,
                      "[P2P-RTSP] Stream channel '%s' replaces the stale one bound before it; the agent closes that one\r\n",
                      label.c_str());
        counters_.staleChannelsLeftToAgent.fetch_add(1);
        replaced->stop(false);
    } else if (replaced) {
        log_ios_print(LL_INFO, "[P2P-RTSP] Stream channel '%s' replaces the stale one bound before it\r\n",
                      label.c_str());
        replaced->stop();
    }
    if (stale && agentCloses) {
        log_ios_print(LL_INFO, "[P2P-RTSP] Stream channel '%s' of a request already ended; the agent closes it\r\n",
                      label.c_str());
        counters_.staleChannelsLeftToAgent.fetch_add(1);
        return;
    }
    if (stale) {
        log_ios_print(LL_INFO, "[P2P-RTSP] Stream channel '%s' of a request already ended; closed\r\n",
                      label.c_str());
        counters_.staleChannelsClosed.fetch_add(1);
        channel->close();
        return;
    }
    if (!bridge) {
        log_ios_print(LL_WARN, "[P2P] Stream channel '%.64s' matches no pending stream; closed\r\n", label.c_str());
        counters_.refusedChannels.fetch_add(1);
        channel->close();
        return;
    }
    std::weak_ptr<P2PStreamTable> weakSelf = weak_from_this();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    bridge->onDataChannel(channel, [weakSelf, weakChannel, label] {
        auto self = weakSelf.lock();
        auto ch = weakChannel.lock();
        if (self && ch)
            self->onChannelClosed(label, ch);
    });
}

void P2PStreamTable::onChannelClosed(const std::string& label, const std::shared_ptr<RtcChannel>& channel)
{
    std::shared_ptr<P2PRtspClientBridge> bridge;
    bool waitsAgain = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = channels_.find(label);
        if (it == channels_.end() || it->second != channel)
            return;
        channels_.erase(it);
        auto b = bridges_.find(label);
        if (b != bridges_.end()) {
            bridge = std::move(b->second);
            bridges_.erase(b);
        }
        // The stale channel ended: the request waits for its own.
        if (bridge && unsureBindings_.erase(label) != 0 && pendingBindings_.count(bridge->address()) == 0) {
            pendingBindings_[bridge->address()] = bridge->delivery();
            waitsAgain = true;
        }
    }
    if (waitsAgain)
        log_ios_print(LL_INFO, "[P2P-RTSP] Stale stream channel '%s' closed; the request waits for its own\r\n",
                      label.c_str());
    if (bridge)
        bridge->stop();
}

void P2PStreamTable::release(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                                     const std::shared_ptr<RtcChannel>& control)
{
    const std::string label = streamLabelFor(address);
    // The agent is told only on the open control channel of the session.
    const bool tellAgent = control && control->isOpen() && control == session_.controlChannel();
    bool unbound = false;
    std::shared_ptr<P2PRtspClientBridge> bridge;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto pending = pendingBindings_.find(address);
        if (pending != pendingBindings_.end() && pending->second == delivery) {
            pendingBindings_.erase(pending);
            staleChannelsDue_[label].push_back(tellAgent);
            unbound = true;
        }
        auto it = bridges_.find(label);
        if (it != bridges_.end() && it->second->delivery() == delivery) {
            bridge = std::move(it->second);
            bridges_.erase(it);
            channels_.erase(label);
            if (unsureBindings_.erase(label) != 0)
                staleChannelsDue_[label].push_back(tellAgent);
        }
    }
    if (!unbound && !bridge)
        return;
    if (tellAgent)
        sendClose(address, control);
    if (bridge)
        bridge->stop();
}

void P2PStreamTable::releaseRtspPlayback(const std::string& address,
                                         const std::shared_ptr<P2PPlayerDelivery>& delivery, uint64_t controlToken)
{
    release(address, delivery, session_.controlChannelOf(controlToken));
}

void P2PStreamTable::requestCloseRtspStream(const std::string& address)
{
    std::shared_ptr<RtcChannel> channel = session_.controlChannel();
    if (!channel || !channel->isOpen()) {
        log_ios_print(LL_ERROR, "[P2P-RTSP][Client] Cannot send closeStream: ONVIF channel not ready!\n");
        return;
    }
    sendClose(address, channel);
}

bool P2PStreamTable::sendClose(const std::string& address, const std::shared_ptr<RtcChannel>& channel)
{
    if (!channel)
        return false;
    const std::string label = streamLabelFor(address);
    if (label.empty())
        return false;
    if (!rtcSent(channel->sendText(streamRequest("closeStream", address, label)))) {
        log_ios_print(LL_DEBUG, "[P2P-RTSP] Control channel closed during stream teardown.\r\n");
        return false;
    }
    counters_.closeStreamsSent.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closeStreamSent_.insert(label);
    }
    return true;
}

void P2PStreamTable::stopRtspStream(const std::string& address)
{
    const std::string label = streamLabelFor(address);
    std::shared_ptr<P2PRtspClientBridge> bridge;
    bool agentCloses = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        agentCloses = closeStreamSent_.count(label) != 0;
        const bool pending = pendingBindings_.erase(address) != 0;
        const bool unsure = unsureBindings_.erase(label) != 0;
        if (pending || unsure)
            staleChannelsDue_[label].push_back(agentCloses);
        channels_.erase(label);
        auto it = bridges_.find(label);
        if (it != bridges_.end()) {
            bridge = std::move(it->second);
            bridges_.erase(it);
        }
    }
    if (!bridge)
        return;
    if (agentCloses) {
        // Sent "closeStream" (the tile's forced stop): the agent closes the channel; a
        // close from our end as well would keep its stream id taken.
        log_ios_print(LL_INFO, "[P2P-RTSP] Stopping RTSP bridge '%s'; the agent closes its channel\n", label.c_str());
        counters_.staleChannelsLeftToAgent.fetch_add(1);
        bridge->stop(false);
        return;
    }
    log_ios_print(LL_INFO, "[P2P-RTSP] Stopping RTSP bridge '%s'\n", label.c_str());
    bridge->stop();
}

int P2PStreamTable::state(const std::string& address) const
{
    std::shared_ptr<P2PRtspClientBridge> bridge = bridgeFor(address);
    if (!bridge)
        return 0;
    return bridge->stopped() ? P2PRtspClientBridge::Closed : bridge->state();
}

std::shared_ptr<P2PRtspClientBridge> P2PStreamTable::bridgeFor(const std::string& address) const
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : bridges_)
            if (entry.second->address() == address)
                return entry.second;
    }
    return nullptr;
}

void P2PStreamTable::noteOpened()
{
    counters_.noticesOpened.fetch_add(1);
    log_ios_print(LL_INFO, "[P2P-RTSP] streamOpened\n");
}

void P2PStreamTable::noteClosed()
{
    counters_.noticesClosed.fetch_add(1);
    log_ios_print(LL_INFO, "[P2P-RTSP] streamClosed\n");
}

void P2PStreamTable::stopAll()
{
    std::map<std::string, std::shared_ptr<RtcChannel>> channels;
    std::map<std::string, std::shared_ptr<P2PRtspClientBridge>> bridges;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channels.swap(channels_);
        bridges.swap(bridges_);
        clearPendingLocked();
    }
    for (auto& entry : channels) {
        entry.second->setCallbacks({});
        if (entry.second->isOpen())
            entry.second->close();
    }
    for (auto& entry : bridges)
        entry.second->stop();
}

void P2PStreamTable::clearPending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    clearPendingLocked();
}

void P2PStreamTable::clearPendingLocked()
{
    pendingBindings_.clear();
    staleChannelsDue_.clear();
    unsureBindings_.clear();
    closeStreamSent_.clear();
}

uint64_t P2PStreamTable::messagesSeen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t seen = 0;
    for (const auto& [label, bridge] : bridges_)
        seen += bridge->messagesSeen();
    return seen;
}
