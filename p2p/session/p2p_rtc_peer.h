// A WebRTC session with one remote agent, named by its device id and guarded by
// its verification code: the offer is fetched through signalling and answered, the
// agent's control channel "onvifch" is bound and kept alive by a heartbeat, and the
// supervisor restarts a broken session with back-off.
//
// Threads: every WebRTC callback is posted to the session's own event thread (first
// in, first out); the signalling attempt runs on a background worker; the supervisor,
// the heartbeat and the statistics monitor have a thread each. The session must be
// owned by a std::shared_ptr (those threads hold strong references); the last
// reference may go on any of them, and no thread ever joins itself.
#pragma once

#include "app/p2p_registry_hook.h"
#include "p2p/rtc/rtc_peer.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_session_state.h"
#include "p2p/session/p2p_supervisor.h"
#include "p2p/signal/signal_client.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CRtspPlayer;
class P2PRtspClientBridge;
class RtcEventQueue;
struct P2PPlayerDelivery;
struct P2PDeviceList;

// A SOAP reply as the agent reported it: its HTTP status (0 when it gave none) and
// body.
struct P2PSoapResponse {
    int status = 0;
    std::string body;
};

// What a session went through, for a shell tool or a test to follow. Delivered on
// the session's threads; the observer must not block.
struct P2PSessionEvent {
    enum Kind {
        SignalConnected, // text: the server's URL
        SignalFailed,    // text: why
        OfferApplied,    // value: offer bytes, value2: its candidate lines
        AnswerSent,      // text: the reason that sent it
        AnswerRefused,   // text: the server's message
        IceConnected,
        ChannelOpen,
        ChannelClosed, // the open control channel closed under the session
        ChannelSilent, // value: ms since anything came on the open control channel
        Pong,
        ConnectionDown, // text: the state
        NoServer,
    };
    Kind kind;
    std::string text;
    int64_t value = 0;
    int64_t value2 = 0;
};

struct P2PSessionConfig {
    // The signalling server's URL; empty: the session stays "Idle".
    std::string signalServer;
    // ICE servers and address choices (p2pIceConfiguration); its post is the session's.
    RtcPeerConfig ice;
    // Null: the system's steady clock.
    std::shared_ptr<P2PClock> clock;
    // How long a signalling request waits for its reply (real time).
    int replyWaitMs = 350;
    int connectTimeoutMs = 5000;
    // The supervisor's intervals (its check, back-off and deadlines).
    P2PSupervisorTimings supervisor;
    std::function<void(const P2PSessionEvent&)> observer;
};

class P2PRtcPeer : public std::enable_shared_from_this<P2PRtcPeer>, public P2PPeerLink {
public:
    P2PRtcPeer(const std::string& deviceId, const std::string& verificationCode, P2PSessionConfig config = {});
    ~P2PRtcPeer() override;
    P2PRtcPeer(const P2PRtcPeer&) = delete;
    P2PRtcPeer& operator=(const P2PRtcPeer&) = delete;

    // Starts the session: a background worker fetches and answers the offer.
    // Nothing when running, stopped for good, or no signalling server is set.
    void start();
    // Starts the supervisor and queues start on it (how an agent is started).
    void startSupervised();
    void startAsync();
    void stop() { stopP2PSessionInternal(false); }
    // Stops for good.
    void stopP2PSession() { stopP2PSessionInternal(true); }
    // Queues the permanent stop on the supervisor: what the event thread and the
    // hooks use, since a stop joins threads.
    void stopAsync();
    void stopP2PSessionInternal(bool permanent);
    // The supervisor's restart: stop, reopen signalling, start.
    void forceFullReset();

    void launchBackgroundWorker(std::function<void()> fn);
    void joinBackgroundWorkers();

    std::shared_ptr<RtcPeer> getPeerConnection() const;
    std::shared_ptr<RtcChannel> getCtlChannel() const;
    std::shared_ptr<RtcChannel> getOnvifChannel() const override;
    bool channelIsOpen(const std::shared_ptr<RtcChannel>& channel) const override;
    bool isConnected() const override { return overallSessionState() == P2PSessionConnected; }

    std::string verificationCode() const;
    void updateVerifyCode(const std::string& code);
    const std::string& deviceId() const { return deviceId_; }

    // 0 no control channel, 1 bound but not open, 2 open.
    int overallState() const;
    int overallSessionState() const override;
    // Why the control channel keeps getting lost (shown beside the state), once the
    // same cause came twice in a row; None otherwise.
    P2PSessionReason sessionReason() const { return lossReason_.load(); }
    bool controlChannelOpen() const override { return overallState() == 2; }
    // Why the last attempt did not connect (a kP2PReason… text of
    // app/p2p_session_reasons.h); empty once the control channel opened.
    std::string stateReason() const override;

    void startHeartbeat();
    void stopHeartbeat();

    // Sends the answer of pc once its SDP holds a candidate line; one answer per
    // connection however many triggers race. True once the server accepted it.
    bool trySendLocalAnswer(const std::shared_ptr<RtcPeer>& pc, const char* reason);

    P2PClientSupervisor* supervisor() { return supervisor_.get(); }
    P2PSignalClient& signal() { return signal_; }
    P2PClock& clock() { return *clock_; }

    // Streams over data channels (p2p/stream/p2p_stream_ops.cpp). A stream is named by
    // its address ("rtsp://p2p://<uuid>/<path>"); its channel is "rtspch" + MD5 of it.
    // Attach binds the player's delivery handle to the address and sends
    // "openStream" on control (the second slot when empty): 0 submitted, 1 not
    // ready, 2 already running (or pending), 3 failed.
    int attachPlayerToRtspToken(const std::string& address, CRtspPlayer* player,
                                const std::shared_ptr<RtcChannel>& control) override;
    int attachDeliveryToRtspToken(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                                  const std::shared_ptr<RtcChannel>& control);
    // True while the address is pending for this handle, or its bridge runs for it.
    bool hasRtspPlayback(const std::string& address,
                         const std::shared_ptr<P2PPlayerDelivery>& delivery) const override;
    // Ends this handle's stream: "closeStream" on control (when it is still the open
    // second slot), then the bridge stops. A handle that owns nothing changes nothing.
    void releaseRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                             const std::shared_ptr<RtcChannel>& control) override;
    // "closeStream" on the open second slot.
    void requestCloseRtspStream(const std::string& address) override;
    // "closeStream" on channel; false when it was not sent.
    bool sendCloseRtspStream(const std::string& address, const std::shared_ptr<RtcChannel>& channel);
    // Forgets the stream and stops its bridge; tells the agent nothing. A channel the
    // agent was sent "closeStream" for is left to the agent to close.
    void stopRtspStream(const std::string& address) override;
    // 0 no bridge, else the bridge's state (3 once stopped).
    int getRtspState(const std::string& address) const;
    // The bridge of the address (shared: it may stop meanwhile, never dangle), or none.
    std::shared_ptr<P2PRtspClientBridge> getRtspBridgeForToken(const std::string& address) const;

    // Statistics of the link (0 while nothing was measured).
    double rttMs() const { return rttMs_.load(); }
    double rxKbps() const { return rxKbps_.load(); }
    double txKbps() const { return txKbps_.load(); }

    // Test seams.
    int pingsSent() const { return pingsSent_.load(); }
    int pongOksSent() const { return pongOksSent_.load(); }
    int answerRequests() const { return answerRequests_.load(); }
    // Channels the agent opened that were refused: "rtspch…" matching no pending
    // stream (closed), and labels of no known kind (left alone).
    int refusedStreamChannels() const { return refusedStreamChannels_.load(); }
    int unknownChannels() const { return unknownChannels_.load(); }
    // Stream requests sent on the control channel, and the agent's notices.
    int openStreamsSent() const { return openStreamsSent_.load(); }
    int closeStreamsSent() const { return closeStreamsSent_.load(); }
    int streamNoticesOpened() const { return streamOpenedNotices_.load(); }
    int streamNoticesClosed() const { return streamClosedNotices_.load(); }
    // Channels of ended requests: closed by the session when they came with no request
    // waiting, or left to the agent, which was sent "closeStream" for them (also one
    // bound to the next request and then replaced by that request's own, and a bound
    // one whose stream was stopped after "closeStream").
    int staleChannelsClosed() const { return staleChannelsClosed_.load(); }
    int staleChannelsLeftToAgent() const { return staleChannelsLeftToAgent_.load(); }
    // Called by the stop at its named steps ("streams stopped": workers and streams
    // ended; "unregistered": the agent left the registry), on the stopping thread;
    // set before the stop.
    void setStopStepSeam(std::function<void(const char* step)> seam) { stopStepSeam_ = std::move(seam); }
    // Called around an answer's send, on the sending thread, with its connection:
    // "answer leaving" (the checks passed), then "answer done"; set before the start.
    void setAnswerStepSeam(std::function<void(const std::shared_ptr<RtcPeer>& pc, const char* step)> seam)
    {
        answerStepSeam_ = std::move(seam);
    }
    // Clock times of the PINGs sent, in order.
    std::vector<int64_t> pingTimesMs() const;
    // Clock times of the getOffer requests the last set-up run sent, in order.
    std::vector<int64_t> offerLookTimesMs() const;
    bool statsMonitorRunning() const { return statsRunning_.load(); }

    // Remote cameras (p2p/control/). Posts one SOAP request to a camera of the agent
    // over the control channel and waits for its reply at most timeoutMs (4000 when
    // 0 or less). With a uuid, urlOrPath is the request path on that camera; without,
    // a device service address of the agent's list. reply gets the reply body as
    // the agent sent it and *status its status; true only for status 200. A stop
    // completes a waiting request with 503 and an empty body.
    bool rpcSoapPost(const std::string& urlOrPath, const std::string& action, const std::string& body, int timeoutMs,
                     std::string& reply, const std::string& uuid = std::string(), int* status = nullptr);
    // Copies of the agent's current device list and of one camera's profiles.
    std::vector<p2p_device_info> deviceList() const;
    std::vector<AdvertisedProfile> advertisedProfiles(const std::string& cameraUuid) const override;
    // Hands the device list to the registry (outside the list's lock).
    void publishDeviceListToC();
    void unregisterAllDevices();
    // Test seams: "devlist" messages taken (and handed to the registry) or refused,
    // "soapResp" messages that matched no waiting request, and requests waiting.
    int deviceListsTaken() const { return deviceListsTaken_.load(); }
    int deviceListsRefused() const { return deviceListsRefused_.load(); }
    int soapRepliesDropped() const { return soapRepliesDropped_.load(); }
    // "soap" requests the control channel took.
    int soapRequestsSent() const { return soapRequestsSent_.load(); }
    // Warm-up rounds (the first camera's capabilities and profiles) that ended.
    int warmUpsFinished() const { return warmUpsFinished_.load(); }
    size_t pendingSoapRequests() const;

    // Used by the statistics monitor.
    friend void p2p_start_stats_monitor(P2PRtcPeer* peer);
    friend void p2p_stop_stats_monitor(P2PRtcPeer* peer);

private:
    friend class P2PClientSupervisor;

    void setStateReason(const char* reason);

    void emit(P2PSessionEvent::Kind kind, const std::string& text = std::string(), int64_t value = 0,
              int64_t value2 = 0);
    bool isCurrentConnection(const std::shared_ptr<RtcPeer>& pc) const;
    void clearControlChannelMarks();
    void withdrawFromRegistry();
    void resetAnswerStateFor(const std::shared_ptr<RtcPeer>& pc);

    // Connection set-up (p2p_connection_setup.cpp).
    void setupClientSignalling();
    void noteOfferLook();
    bool isPreviouslyAcceptedOffer(const std::string& sdp) const;
    void rememberAcceptedOffer(const std::string& sdp);

    // Hooks (p2p_answer_hooks.cpp); each runs on the event thread.
    RtcPeerCallbacks makeHooks(const std::shared_ptr<std::weak_ptr<RtcPeer>>& pcSlot);
    void onConnectionState(const std::shared_ptr<RtcPeer>& pc, RtcPeerState state);
    void onIceState(const std::shared_ptr<RtcPeer>& pc, RtcIceState state);
    void onGathering(const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state);
    void onLocalAnswer(const std::shared_ptr<RtcPeer>& pc, bool ok, const std::string& error);

    // Control channel (p2p_control_channel.cpp).
    void bindIncomingChannel(const std::shared_ptr<RtcPeer>& pc, std::shared_ptr<RtcChannel> channel);
    void setupClientOnvifChannel(const std::shared_ptr<RtcChannel>& channel);
    void onControlOpen(const std::shared_ptr<RtcChannel>& channel);
    void onControlClosed(const std::shared_ptr<RtcChannel>& channel);
    void onControlMessage(const std::shared_ptr<RtcChannel>& channel, const std::string& data, bool binary);
    void heartbeatLoop();

    // Streams (p2p/stream/p2p_stream_ops.cpp).
    void acceptStreamChannel(const std::shared_ptr<RtcPeer>& pc, const std::shared_ptr<RtcChannel>& channel);
    void onStreamChannelClosed(const std::string& label, const std::shared_ptr<RtcChannel>& channel);
    // The agent's "streamOpened"/"streamClosed"; false for any other type.
    bool handleStreamNotice(const std::string& type);
    // Session stop: every stream channel and bridge ends, pending bindings go.
    void stopAllStreams();
    void clearPendingStreams();
    // Under the stream lock: counts one due stale channel of label off; false when none was due.
    // *agentCloses tells whether the agent was sent "closeStream" for its request.
    bool takeStaleChannel(const std::string& label, bool* agentCloses = nullptr);

    // Remote cameras (p2p/control/): the control channel's JSON messages, by "type".
    void onDeviceListMessage(const std::string& text);
    void onSoapReplyMessage(const std::string& text);
    void takeDeviceList(P2PDeviceList&& list);
    void startControlWorkers(const std::shared_ptr<RtcChannel>& channel);
    void withdrawDevices();
    void deviceListLoop(const std::weak_ptr<RtcChannel>& channel);
    void warmUpLoop();
    void completePendingRequests(int status);

    // Statistics monitor (p2p_stats_monitor.cpp).
    void statsLoop();
    // A PONG came: the heartbeat's round trip stands for the latency until the
    // connection reports its own, which may take tens of seconds.
    void noteHeartbeatRoundTrip();

    const std::string deviceId_;
    P2PSessionConfig config_;
    std::shared_ptr<P2PClock> clock_;
    std::shared_ptr<RtcEventQueue> events_;
    std::unique_ptr<P2PClientSupervisor> supervisor_;

    std::atomic<bool> running_{false};
    std::atomic<bool> terminated_{false};
    std::mutex lifecycleMutex_;
    std::atomic<bool> warnedNoServer_{false};

    mutable std::mutex verifyCodeMutex_;
    std::string verifyCode_;

    P2PSignalClient signal_;

    mutable std::mutex connectionMutex_;
    std::shared_ptr<RtcPeer> peerConnection_;
    // The signalling client's offerRequestsSent() when peerConnection_'s offer was taken.
    uint64_t connectionOfferRequest_ = 0;
    std::shared_ptr<RtcChannel> ctlChannel_;
    std::shared_ptr<RtcChannel> onvifChannel_;

    mutable std::mutex answerMutex_;
    std::string acceptedOfferSdp_;
    std::weak_ptr<RtcPeer> answerConnection_;
    bool answerSending_ = false;
    bool answerSent_ = false;
    int64_t localDescriptionAtMs_ = 0;
    int64_t answerSentAtMs_ = 0;

    mutable std::mutex reasonMutex_;
    std::string stateReason_;

    std::atomic<bool> verifyCodeRejected_{false};
    std::atomic<bool> offerApplied_{false};
    std::atomic<bool> dcOpened_{false};
    std::atomic<bool> signallingActive_{false};
    // 0 New, 1 Checking, 2 Connected, 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
    std::atomic<int> iceState_{0};
    std::atomic<bool> hadConnection_{false};
    // The control channel: the one that had opened closed since (a loss the
    // supervisor heals), when it opened and when its last message came (clock ms,
    // 0 none), whether a device list came since it opened, whether the supervisor
    // counted its loss, and the reason of a run of losses.
    std::atomic<bool> controlChannelClosed_{false};
    std::atomic<int64_t> controlOpenedAtMs_{0};
    std::atomic<int64_t> lastControlMessageAtMs_{0};
    std::atomic<bool> deviceListArrivedSinceOpen_{false};
    std::atomic<bool> channelLossCounted_{false};
    std::atomic<P2PSessionReason> lossReason_{P2PSessionReasonNone};

    std::mutex statsMutex_;
    std::thread statsThread_;
    std::atomic<bool> statsRunning_{false};
    std::atomic<double> rttMs_{0};
    std::atomic<bool> connectionRttKnown_{false};
    std::atomic<double> rxKbps_{0};
    std::atomic<double> txKbps_{0};

    std::mutex workersMutex_;
    std::mutex workerWaitMutex_;
    std::condition_variable workerWake_;
    std::vector<std::thread> workers_;

    std::mutex heartbeatMutex_;
    std::mutex heartbeatWaitMutex_;
    std::condition_variable heartbeatWake_;
    std::thread heartbeatThread_;
    std::atomic<bool> heartbeatRunning_{false};

    // Held while a device list goes into the registry and while the stop takes the
    // agent out of it.
    std::mutex publishMutex_;
    mutable std::mutex deviceListMutex_;
    std::condition_variable deviceListWake_;
    std::vector<p2p_device_info> deviceList_;
    std::map<std::string, std::vector<AdvertisedProfile>> advertised_;
    std::atomic<int> deviceListsTaken_{0};
    std::atomic<int> deviceListsRefused_{0};
    std::atomic<int> soapRepliesDropped_{0};
    std::atomic<int> soapRequestsSent_{0};
    std::atomic<int> warmUpsFinished_{0};
    mutable std::mutex requestMutex_;
    std::map<uint64_t, std::promise<P2PSoapResponse>> pendingRequests_;
    uint64_t ridCounter_ = 0;

    std::atomic<int> pingsSent_{0};
    std::atomic<int> pongOksSent_{0};
    std::atomic<int> answerRequests_{0};
    std::atomic<int> refusedStreamChannels_{0};
    std::atomic<int> unknownChannels_{0};
    std::atomic<int> openStreamsSent_{0};
    std::atomic<int> closeStreamsSent_{0};
    std::atomic<int> streamOpenedNotices_{0};
    std::atomic<int> streamClosedNotices_{0};
    std::atomic<int> staleChannelsClosed_{0};
    std::atomic<int> staleChannelsLeftToAgent_{0};

    // Each address has at most one entry across the three maps.
    mutable std::mutex streamMutex_;
    std::map<std::string, std::shared_ptr<P2PPlayerDelivery>> pendingBindings_; // by address
    std::map<std::string, std::shared_ptr<RtcChannel>> streamChannels_;         // by label
    std::map<std::string, std::shared_ptr<P2PRtspClientBridge>> streamBridges_; // by label
    // The messages the stream channels of the session took in, for the supervisor.
    uint64_t streamMessagesSeen() const;
    // A label names every request for its address alike, so the agent's channel for a
    // request dropped before its channel came may still arrive: how many are due per
    // label, and the labels bound while one was due (the bound channel may be stale).
    // Each due channel notes whether its request was ended with "closeStream": the
    // agent closes that channel itself, and a close from our end as well resets the
    // stream from both ends at once, which keeps its id taken in the library for a
    // while, when the agent may already have opened the next channel on that id.
    std::map<std::string, std::deque<bool>> staleChannelsDue_;
    // Bound while one was due: whether the agent closes the bound channel if it is the stale one.
    std::map<std::string, bool> unsureBindings_;
    // Labels sent "closeStream" since their last "openStream".
    std::set<std::string> closeStreamSent_;
    mutable std::mutex seamMutex_;
    std::vector<int64_t> pingTimesMs_;
    std::vector<int64_t> offerLookTimesMs_;
    std::function<void(const char*)> stopStepSeam_;
    std::function<void(const std::shared_ptr<RtcPeer>&, const char*)> answerStepSeam_;
};

// An offer text as getOffer hands it over: true when it is a JSON object whose
// "type" is "offer" and whose "sdp" holds setup, ICE credentials and a fingerprint
// (*sdp then holds the SDP). Anything else, hostile or merely stale, is false.
bool p2pUsableOfferText(const std::string& text, std::string* sdp);

// Starts (or restarts) and stops a session's statistics monitor; nothing for null.
void p2p_start_stats_monitor(P2PRtcPeer* peer);
void p2p_stop_stats_monitor(P2PRtcPeer* peer);
