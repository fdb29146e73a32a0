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
#include "p2p/control/p2p_devlist.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_peer.h"
#include "p2p/session/p2p_answer_state.h"
#include "p2p/session/p2p_clock.h"
#include "p2p/session/p2p_session_event.h"
#include "p2p/session/p2p_heartbeat.h"
#include "p2p/session/p2p_session_handlers.h"
#include "p2p/session/p2p_session_records.h"
#include "p2p/session/p2p_session_seams.h"
#include "p2p/session/p2p_session_state.h"
#include "p2p/session/p2p_stats_monitor.h"
#include "p2p/session/p2p_supervisor.h"
#include "p2p/session/p2p_workers.h"
#include "p2p/signal/signal_client.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CRtspPlayer;
class P2PStreamTable;
class RtcEventQueue;
struct P2PPlayerDelivery;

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

class P2PRtcPeer : public std::enable_shared_from_this<P2PRtcPeer>, public P2PRegisteredPeer {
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

    std::shared_ptr<RtcPeer> getPeerConnection() const { return conn_.currentPeer(); }
    // The control channel "onvifch" (one field under the connection lock).
    std::shared_ptr<RtcChannel> getOnvifChannel() const override { return conn_.currentControl(); }
    // The token of the control channel, for the tiles (0 none).
    uint64_t controlToken() const override { return conn_.currentToken(); }
    bool controlTokenOpen(uint64_t token) const override;
    bool isConnected() const override { return overallSessionState() == P2PSessionConnected; }

    std::string verificationCode() const;
    void updateVerifyCode(const std::string& code);
    const std::string& deviceId() const override { return deviceId_; }
    std::shared_ptr<P2PRegisteredPeer> registryRef() override { return shared_from_this(); }

    // 0 no control channel, 1 bound but not open, 2 open.
    int overallState() const;
    int overallSessionState() const override;
    // Why the control channel keeps getting lost (shown beside the state), once the
    // same cause came twice in a row; None otherwise.
    P2PSessionReason sessionReason() const { return marks_.lossReason.load(); }
    bool controlChannelOpen() const override { return overallState() == 2; }
    // Why the last attempt did not connect (a kP2PReason… text of
    // app/p2p_session_reasons.h); empty once the control channel opened.
    std::string stateReason() const override;

    // Sends the answer of pc once its SDP holds a candidate line; one answer per
    // connection however many triggers race. True once the server accepted it.
    bool trySendLocalAnswer(const std::shared_ptr<RtcPeer>& pc, const char* reason);

    P2PClientSupervisor* supervisor() { return supervisor_.get(); }
    P2PSignalClient& signal() { return signal_; }
    P2PClock& clock() { return *clock_; }

    // Streams over data channels: the session's stream table (p2p/stream/), which is
    // also the link's face of it for the tiles.
    P2PStreamTable& streams() const override { return *streams_; }
    P2PStreamLink& streamLink() const override;

    // Statistics of the link: rttMs, rxKbps, txKbps (0 while nothing was measured).
    const P2PStatsMonitor& stats() const { return stats_; }

    // Test seams: counters, recorded times (PINGs sent; getOffer requests of the last
    // set-up run) and step seams. The stop calls stopStep at its named steps ("streams
    // stopped": workers and streams ended; "unregistered": the agent left the
    // registry), on the stopping thread; set before the stop. answerStep is called
    // around an answer's send, on the sending thread, with its connection: "answer
    // leaving" (the checks passed), then "answer done"; set before the start.
    P2PSessionSeams& seams() { return seams_; }
    const P2PSessionSeams& seams() const { return seams_; }

    // Remote cameras (p2p/control/): the agent's device list and the SOAP client.
    P2PAgentDeviceList& deviceList() const { return *devices_; }
    P2PSoapClient& soap() const override { return *soap_; }
    std::vector<AdvertisedProfile> advertisedProfiles(const std::string& cameraUuid) const override;

    // Used by the statistics monitor.
    friend void p2p_start_stats_monitor(P2PRtcPeer* peer);
    friend void p2p_stop_stats_monitor(P2PRtcPeer* peer);

private:
    friend class P2PClientSupervisor;

    void setStateReason(const char* reason);

    void emit(P2PSessionEvent::Kind kind, const std::string& text = std::string(), int64_t value = 0,
              int64_t value2 = 0);

    // Connection set-up (p2p_connection_setup.cpp).
    void setupClientSignalling();

    const std::string deviceId_;
    P2PSessionConfig config_;
    std::shared_ptr<P2PClock> clock_;
    std::shared_ptr<RtcEventQueue> events_;
    std::unique_ptr<P2PClientSupervisor> supervisor_;

    // Flags (no lock); the lifecycle lock serialises start and stop.
    P2PSessionLiveFlags flags_;
    std::mutex lifecycleMutex_;

    // The verification code and the last attempt's reason (a lock each).
    P2PSessionTexts texts_;

    P2PSignalClient signal_;

    // The connection and its control channel (the connection lock).
    P2PConnectionSlots conn_;

    // The answer state (its own lock, never held across a send).
    P2PAnswerState answer_;

    P2PChannelMarks marks_;

    // Threads of their own: the statistics monitor, the background workers (the
    // signalling attempt, the device-list and warm-up workers) and the heartbeat
    // (each with its start/stop lock).
    P2PStatsMonitor stats_;
    P2PWorkers workers_;
    P2PHeartbeat heartbeat_;

    // The device list (its publish lock before the registry's, its list lock apart)
    // and the SOAP client (its request lock apart).
    std::unique_ptr<P2PAgentDeviceList> devices_;
    std::unique_ptr<P2PSoapClient> soap_;

    // The stream table (its own lock, taken before the connection lock).
    std::shared_ptr<P2PStreamTable> streams_;
    // Counters, recorded times and step seams (its lock guards the times only).
    P2PSessionSeams seams_;
    // The connection hooks and the control channel's handlers (p2p_session_handlers.cpp).
    std::unique_ptr<P2PSessionHandlers> handlers_;
};

// An offer text as getOffer hands it over: true when it is a JSON object whose
// "type" is "offer" and whose "sdp" holds setup, ICE credentials and a fingerprint
// (*sdp then holds the SDP). Anything else, hostile or merely stale, is false.
bool p2pUsableOfferText(const std::string& text, std::string* sdp);

// Starts (or restarts) and stops a session's statistics monitor; nothing for null.
void p2p_start_stats_monitor(P2PRtcPeer* peer);
void p2p_stop_stats_monitor(P2PRtcPeer* peer);
