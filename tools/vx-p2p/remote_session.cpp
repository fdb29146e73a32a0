// The connect options of the camera commands and their session.
#include "tools/vx-p2p/remote_session.h"

#include "p2p/control/p2p_soap.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_ice_config.h"
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/signal/ws_client.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <thread>

// Collects the connect options, builds a session configuration from them and brings one peer up to
// its first device list. Callers feed arguments through takeRemoteOption, run checkRemoteOptions
// once all are read, and then call open. The peer's observer only sets flags, and a polling loop
// in open turns them, the device list count and the deadline into success or a message. The
// destructor takes the session down, also after a failed open.
const char* const kRemoteUsage = "--signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... [--wait SECONDS]";

int takeRemoteOption(const std::vector<std::string>& args, size_t& i, RemoteOptions* o, std::ostream& err)
{
    // Refers to the element and not to the index, so it still names the option after i has moved
    // to the value.
    const std::string& a = args[i];
    const bool takesValue = a == "--signal" || a == "--id" || a == "--stun" || a == "--wait";
    if (a == "--code-stdin") {
        o->codeStdin = true;
        return 1;
    }
    if (a == "--loopback") {
        o->loopback = true;
        return 1;
    }
    if (!takesValue)
        return 0;
    if (a == "--wait")
        return takeBoundedInt(args, i, 1, 3600, &o->waitSeconds, err) ? 1 : -1;
    std::string v;
    if (!takeOptionValue(args, i, &v, err))
        return -1;
    if (a == "--signal") {
        o->signal = v;
    } else if (a == "--id") {
        o->id = v;
    } else if (a == "--stun") {
        // Checked while parsing, so a malformed server is reported as an option error and not as a
        // failed connection.
        if (p2pIceHostPort(v).empty()) {
            err << "vx-p2p: --stun wants HOST:PORT, not \"" << v << "\"\n";
            return -1;
        }
        o->stun.push_back(v);
    }
    return 1;
}

std::string checkRemoteOptions(const RemoteOptions& o)
{
    if (o.signal.empty() || o.id.empty())
        return "--signal and --id are needed";
    if (!vxp2p::parseWsUrl(o.signal))
        return "--signal wants a ws:// or wss:// URL";
    return std::string();
}

std::string readRemoteCode(const RemoteOptions& o, std::istream& in)
{
    std::string code;
    if (o.codeStdin) {
        // At end of input the code simply stays empty.
        std::getline(in, code);
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }
    return code;
}

P2PSessionConfig remoteSessionConfig(const RemoteOptions& o)
{
    P2PIceSettings ice;
    ice.stunServers = o.stun;
    ice.loopbackOnly = o.loopback;
    P2PSessionConfig config;
    config.signalServer = o.signal;
    config.ice = p2pIceConfiguration(ice);
    return config;
}

bool RemoteSession::open(const RemoteOptions& o, std::istream& in, std::string* error)
{
    p2p_install_remote_access();
    const std::string code = readRemoteCode(o, in);
    // The observer holds shared ownership of both flags, so they outlive this function if the peer
    // reports an event after open has returned.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    auto signalFailed = std::make_shared<std::atomic<bool>>(false);
    P2PSessionConfig config = remoteSessionConfig(o);
    config.observer = [refused, signalFailed](const P2PSessionEvent& e) {
        if (e.kind == P2PSessionEvent::AnswerRefused)
            refused->store(true);
        if (e.kind == P2PSessionEvent::SignalFailed)
            signalFailed->store(true);
    };
    peer_ = std::make_shared<P2PRtcPeer>(o.id, code, config);
    peer_->startSupervised();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.waitSeconds);
    // The first list taken ends the wait, even if a flag was set in the meantime.
    while (peer_->deviceList().counters().taken.load() == 0) {
        // A refused code gives up at once. A signalling failure does not: it only selects the
        // message at the deadline, and only while the control channel is still closed.
        if (refused->load()) {
            *error = "the verification code was refused";
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            *error = signalFailed->load() && !peer_->controlChannelOpen()
                ? "no signalling server at " + o.signal
                : !peer_->controlChannelOpen() ? "not connected to " + o.id + " within " + std::to_string(o.waitSeconds) + " s"
                                               : "no device list from " + o.id + " within " + std::to_string(o.waitSeconds) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

RemoteSession::~RemoteSession()
{
    // Null when open was not called or did not get as far as making the peer.
    if (!peer_)
        return;
    // The supervisor's tasks are cleared before the session is stopped, and the runtime is shut
    // down last, after this object has dropped its peer.
    peer_->supervisor()->clearTasks();
    peer_->stopP2PSession();
    peer_.reset();
    RtcRuntime::shutdown();
}
