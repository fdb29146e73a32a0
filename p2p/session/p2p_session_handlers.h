// The session's handlers of its connection and control channel: the connection
// hooks (state, ICE, gathering, local answer, incoming channels) and the control
// channel "onvifch" (binding, open, close, messages). Every handler runs on the
// session's event thread; it reads and writes the session through a narrow view.
#pragma once

#include "p2p/rtc/rtc_peer.h"
#include "p2p/session/p2p_session_event.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class P2PAgentDeviceList;
class P2PAnswerState;
class P2PClientSupervisor;
class P2PClock;
class P2PSessionSeams;
class P2PSignalClient;
class P2PSoapClient;
class P2PStatsMonitor;
class P2PStreamTable;
struct P2PChannelMarks;
struct P2PConnectionSlots;
struct P2PSessionLiveFlags;

// What the handlers see of the session; every pointer outlives the handlers.
struct P2PHandlerView {
    P2PClock* clock = nullptr;
    // Held while an open is taken in (before the connection lock).
    std::mutex* lifecycle = nullptr;
    P2PSessionLiveFlags* flags = nullptr;
    P2PChannelMarks* marks = nullptr;
    P2PConnectionSlots* conn = nullptr;
    P2PAnswerState* answer = nullptr;
    P2PSessionSeams* seams = nullptr;
    P2PStatsMonitor* stats = nullptr;
    P2PSignalClient* signal = nullptr;
    P2PStreamTable* streams = nullptr;
    P2PAgentDeviceList* devices = nullptr;
    P2PSoapClient* soap = nullptr;
    // The session, weakly: a hook or worker holds it while it runs.
    std::function<std::weak_ptr<void>()> session;
    // The supervisor; null once gone.
    std::function<P2PClientSupervisor*()> supervisor;
    std::function<void(P2PSessionEvent::Kind kind, const std::string& text)> emit;
    std::function<void()> clearStateReason;
    std::function<void(bool run)> heartbeat;
    std::function<void(bool run)> statsMonitor;
    std::function<bool(const std::shared_ptr<RtcPeer>& pc, const char* reason)> sendAnswer;
    std::function<void(std::function<void()> fn)> launchWorker;
};

class P2PSessionHandlers {
public:
    explicit P2PSessionHandlers(P2PHandlerView view) : view_(std::move(view)) {}
    P2PSessionHandlers(const P2PSessionHandlers&) = delete;
    P2PSessionHandlers& operator=(const P2PSessionHandlers&) = delete;

    // The hooks of a new connection; pcSlot names it once it exists.
    RtcPeerCallbacks makeHooks(const std::shared_ptr<std::weak_ptr<RtcPeer>>& pcSlot);

private:
    std::shared_ptr<RtcChannel> controlChannel() const;
    bool isCurrentConnection(const std::shared_ptr<RtcPeer>& pc) const;

    void onConnectionState(const std::shared_ptr<RtcPeer>& pc, RtcPeerState state);
    void onIceState(const std::shared_ptr<RtcPeer>& pc, RtcIceState state);
    void onGathering(const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state);
    void onLocalAnswer(const std::shared_ptr<RtcPeer>& pc, bool ok, const std::string& error);

    void bindIncomingChannel(const std::shared_ptr<RtcPeer>& pc, std::shared_ptr<RtcChannel> channel);
    void setupClientOnvifChannel(const std::shared_ptr<RtcChannel>& channel);
    void onControlOpen(const std::shared_ptr<RtcChannel>& channel);
    void onControlClosed(const std::shared_ptr<RtcChannel>& channel);
    void onControlMessage(const std::shared_ptr<RtcChannel>& channel, const std::string& data, bool binary);
    // A new control channel: the device list is asked for and polled, the SOAP client warms up.
    void startControlWorkers(const std::shared_ptr<RtcChannel>& channel);

    P2PHandlerView view_;
};
