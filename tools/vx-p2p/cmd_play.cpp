// vx-p2p play: connects to the agent, asks for a camera stream with "openStream",
// plays what arrives on its "rtspch" channel through the RTSP player's P2P
// delivery, writes the last picture and releases the stream with "closeStream".
#include "tools/vx-p2p/cmd_play.h"
#include "tools/vx-p2p/remote_session.h"

// The session's header comes before Qt's: Qt defines "emit", a member's name there.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/stream/p2p_stream_table.h"

#include "app/p2p_registry_hook.h"
#include "media/player/rtsp_player.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_ice_config.h"
#include "p2p/stream/p2p_rtsp_bridge.h"
#include "p2p/stream/stream_label.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <istream>
#include <ostream>
#include <thread>

namespace {

// Plays one camera stream of an agent through the player and reports what arrived. The command
// connects a supervised peer, turns "main" or "sub" into an advertised address, and hands both to
// play. There the player is attached to the address, the bridge shows the stream's progress, and
// the player supplies the pictures. An empty failure text means success throughout, and the first
// reason found decides the exit status. The peer is stopped and the runtime shut down whether or
// not anything was played.
constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 86400;
constexpr int kMaxFrames = 10000000;
// How long the agent may take to advertise the camera's streams (the session's own
// wait is --wait).
constexpr int kAdvertiseWaitMs = 5000;
constexpr int kPollMs = 10;

struct Options {
    RemoteOptions remote; // --signal, --id, --code-stdin, --loopback, --stun, --wait
    std::string device;
    std::string stream = "main";
    // 0 sets no limit, so playing goes on until the seconds are up or the stream ends.
    long frames = 0;
    int seconds = kDefaultSeconds;
    // When empty, no picture is written.
    std::string png;
};

void usage(std::ostream& err)
{
    err << "usage: vx-p2p play --signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... [--wait SECONDS]\n"
           "                   --device UUID [--stream main|sub|URI] [-n FRAMES] [-s SECONDS] [-o PICTURE.png]\n"
           "  plays for SECONDS (default 10) or until FRAMES frames are decoded; URI is an\n"
           "  advertised rtsp://p2p:// address\n";
}

bool parseOptions(const std::vector<std::string>& args, Options* o, std::ostream& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const int taken = takeRemoteOption(args, i, &o->remote, err);
        if (taken < 0)
            return false;
        if (taken > 0)
            continue;
        // takeBoundedInt fills an int while frames is a long, so the value passes through this
        // variable.
        int n = 0;
        if (a == "--device" || a == "--stream" || a == "-o") {
            std::string* target = a == "--device" ? &o->device : a == "--stream" ? &o->stream : &o->png;
            if (!takeOptionValue(args, i, target, err))
                return false;
        } else if (a == "-n") {
            if (!takeBoundedInt(args, i, 1, kMaxFrames, &n, err))
                return false;
            o->frames = n;
        } else if (a == "-s") {
            if (!takeBoundedInt(args, i, 1, kMaxSeconds, &o->seconds, err))
                return false;
        } else {
            err << "vx-p2p: unknown option " << a << "\n";
            return false;
        }
    }
    // The three required options are named together before the general check of the remote
    // options.
    if (o->remote.signal.empty() || o->remote.id.empty() || o->device.empty()) {
        err << "vx-p2p: --signal, --id and --device are needed\n";
        return false;
    }
    if (const std::string problem = checkRemoteOptions(o->remote); !problem.empty()) {
        err << "vx-p2p: " << problem << "\n";
        return false;
    }
    // rfind with position 0 tests for a prefix. An address given this way is not looked up among
    // the advertised ones.
    if (o->stream != "main" && o->stream != "sub" && o->stream.rfind(RTSP_PLAYER_P2P_PREFIX, 0) != 0) {
        err << "vx-p2p: --stream wants main, sub or an rtsp://p2p:// address\n";
        return false;
    }
    return true;
}

// Maps the codec number of the bridge's last CONFIG to a name; other numbers give "unknown".
const char* codecName(int codec)
{
    switch (codec) {
    case 1:
        return "H264";
    case 2:
        return "MPEG4";
    case 3:
        return "MJPEG";
    case 4:
        return "H265";
    default:
        return "unknown";
    }
}

// Ignores case in a only, so b has to be lower case already: "MAIN" matches "main". The lengths
// are compared first because std::equal reads as many characters from b as a has.
bool sameText(const std::string& a, const char* b)
{
    const std::string lower(b);
    return a.size() == lower.size() &&
           std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return std::tolower(x) == y; });
}

// The advertised address of the camera's main or sub stream: the profile of that
// name, else the first (main) or second (sub) one.
std::string advertisedStream(const std::vector<P2PPeerLink::AdvertisedProfile>& profiles, const std::string& kind)
{
    // A profile of the right name but without an address is passed over, and the choice then goes
    // by position. With profiles "P1" and "P2", "sub" gives the address of "P2"; with "P1" alone
    // it gives an empty text.
    for (const auto& p : profiles)
        if (sameText(p.name, kind.c_str()) && !p.uri.empty())
            return p.uri;
    const size_t index = kind == "main" ? 0 : 1;
    return index < profiles.size() ? profiles[index].uri : std::string();
}

// Prefers the link registered for the uuid and asks the command's own peer while the registry has
// none.
std::vector<P2PPeerLink::AdvertisedProfile> profilesOf(const std::string& uuid, const P2PRtcPeer& own)
{
    if (std::shared_ptr<P2PPeerLink> link = p2p_get_peer_for_uuid(uuid))
        return link->advertisedProfiles(uuid);
    return own.advertisedProfiles(uuid);
}

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point from)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
}

// The condition is tested before the clock, so it is tried at least once even with a wait of 0,
// and once more after the last sleep.
bool waitFor(int wait_ms, const std::function<bool()>& done)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

// Plays url on the connected session; "" when pictures were decoded, else why not.
std::string play(const Options& o, P2PRtcPeer& peer, const std::string& url, std::ostream& out)
{
    CRtspPlayer player;
    player.setPlayerStatistics(true);
    // Larger than any picture: each is presented at its own size.
    player.setWindowSize(QSize(3840, 2160));
    // The player is opened and playing before the stream is asked for, so it is ready when data
    // comes in.
    if (!player.open(QString::fromStdString(url), 0) || !player.play())
        return "the player does not take " + url;
    const Clock::time_point asked = Clock::now();
    // These counters belong to the peer's stream table, not to this request, so later checks
    // compare with the values from before it.
    const int refusedBefore = peer.streams().counters().refusedChannels.load();
    const int closesBefore = peer.streams().counters().closeStreamsSent.load();
    const int attached = peer.streams().attachPlayerToRtspToken(url, &player, peer.controlToken());
    if (attached != 0) {
        // The stream was not attached, so the player is closed here without a release.
        player.setClosing();
        player.close();
        return attached == 1   ? "the control channel is not ready"
               : attached == 2 ? "the stream is already open"
                               : "openStream could not be sent";
    }
    // Counted from the request, so the time the agent needs to open the stream is part of the
    // playing time.
    const Clock::time_point end = asked + std::chrono::seconds(o.seconds);
    // Empty until a bridge for the address exists; once found, it is kept for the rest of the
    // loop.
    std::shared_ptr<P2PRtspClientBridge> bridge;
    bool openPrinted = false;
    bool configPrinted = false;
    QImage last;
    Clock::time_point firstAt;
    uint64_t framesAtFirst = 0;
    std::string failure;
    while (Clock::now() < end) {
        if (!bridge)
            bridge = peer.streams().bridgeFor(url);
        // Looked at only while there is no bridge: a refusal counted since the request explains
        // why none appeared, and saves waiting for the deadline.
        if (!bridge && peer.streams().counters().refusedChannels.load() > refusedBefore) {
            failure = "the agent's stream channel matched no request and was closed";
            break;
        }
        if (bridge) {
            // Compares by order, so the line is still printed if the state has already moved past
            // Open between two polls.
            if (!openPrinted && bridge->state() >= P2PRtspClientBridge::Open) {
                out << "stream: " << bridge->label() << " open\n";
                openPrinted = true;
            }
            const P2PRtspClientBridge::Counters k = bridge->counters();
            if (!configPrinted && k.configs > 0) {
                out << "config: " << codecName(k.lastConfigCodec) << " " << k.lastConfigBytes << " bytes\n";
                configPrinted = true;
            }
            // A null image means there is no new picture this time; last keeps the most recent one
            // for its size and the file.
            QImage image = player.presentation().take();
            if (!image.isNull()) {
                if (last.isNull()) {
                    firstAt = Clock::now();
                    // Frames decoded up to the first picture are left out of the rate, which is
                    // measured from this moment.
                    framesAtFirst = player.decodedFrames();
                    out << "first picture after " << msSince(asked) << " ms\n";
                }
                last = image;
            }
            out.flush();
            // Requires a picture as well as the count, since frames may be decoded before the
            // first one has been taken here.
            if (o.frames > 0 && !last.isNull() && player.decodedFrames() >= static_cast<uint64_t>(o.frames))
                break;
            // Comes after the picture was taken, so one delivered just before the end still
            // counts. If the agent ends the stream after a picture, that is a normal finish.
            if (bridge->stopped() || bridge->state() == P2PRtspClientBridge::Closed) {
                if (last.isNull())
                    failure = "the agent ended the stream before a picture";
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const uint64_t decoded = player.decodedFrames();
    if (!last.isNull()) {
        const double seconds = std::chrono::duration<double>(Clock::now() - firstAt).count();
        char line[96];
        // With 3 frames at the first picture and 103 decoded 4 s later, this prints 103 frames and
        // 25.0 fps. The check on seconds avoids a division by zero.
        std::snprintf(line, sizeof line, "frames: %llu, %.1f fps\n", static_cast<unsigned long long>(decoded),
                      seconds > 0 ? static_cast<double>(decoded - framesAtFirst) / seconds : 0.0);
        out << line;
        out << "picture: " << last.width() << "x" << last.height() << "\n";
    } else if (failure.empty()) {
        const std::string within = " within " + std::to_string(o.seconds) + " s";
        // Names the first stage that was not reached: the channel, the CONFIG or a decoded
        // picture.
        failure = !bridge          ? "the agent opened no stream channel" + within
                  : !configPrinted ? "no CONFIG came" + within
                                   : "no picture was decoded" + within;
    }
    // Released before the player is closed, because the call needs the player's delivery.
    peer.streams().releaseRtspPlayback(url, player.p2pDelivery(), peer.controlToken());
    player.setClosing();
    player.close();
    // A higher count than before the request shows that a closeStream went out.
    out << (peer.streams().counters().closeStreamsSent.load() > closesBefore ? "stopped: closeStream sent\n"
                                                   : "stopped: closeStream not sent (the control channel closed)\n");
    // An empty failure here implies that last holds a picture, because the branches above set a
    // reason whenever there was none.
    if (failure.empty() && !o.png.empty() && !last.save(QString::fromStdString(o.png), "PNG"))
        failure = o.png + " could not be written";
    return failure;
}

} // namespace

int p2pPlayCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    Options o;
    if (!parseOptions(args, &o, err)) {
        usage(err);
        return 2;
    }
    std::string code;
    if (o.remote.codeStdin) {
        std::getline(in, code);
        // Drops the carriage return that getline leaves when the input has CRLF line ends. Without
        // --code-stdin the code stays empty.
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }
    P2PIceSettings ice;
    ice.stunServers = o.remote.stun;
    ice.loopbackOnly = o.remote.loopback;
    P2PSessionConfig config;
    config.signalServer = o.remote.signal;
    config.ice = p2pIceConfiguration(ice);

    auto peer = std::make_shared<P2PRtcPeer>(o.remote.id, code, config);
    peer->startSupervised();
    std::string failure;
    // A refused code ends the wait as well, since waiting longer would not change the answer.
    const bool connected = waitFor(o.remote.waitSeconds * 1000, [&] {
        const int state = peer->overallSessionState();
        return state == P2PSessionConnected || state == P2PSessionVerifyCodeError;
    });
    // The state is read again because the session may have left the connected state since the wait
    // ended.
    if (!connected || peer->overallSessionState() != P2PSessionConnected) {
        failure = peer->overallSessionState() == P2PSessionVerifyCodeError
                      ? "the agent refused the verification code"
                      : "not connected to " + o.remote.id + " within " + std::to_string(o.remote.waitSeconds) + " s";
    } else {
        std::string url = o.stream;
        if (o.stream == "main" || o.stream == "sub") {
            // The agent's device list may come just after the channel opens.
            waitFor(kAdvertiseWaitMs, [&] { return !advertisedStream(profilesOf(o.device, *peer), o.stream).empty(); });
            // Read again whether the wait succeeded or ran out; an address that is still empty
            // becomes the failure.
            url = advertisedStream(profilesOf(o.device, *peer), o.stream);
            if (url.empty())
                failure = "the agent advertises no " + o.stream + " stream for " + o.device;
        }
        if (failure.empty())
            failure = play(o, *peer, url, out);
    }
    // Reached on success and failure alike: the supervisor's tasks go first, then the session,
    // then this reference to the peer, and the runtime last.
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    RtcRuntime::shutdown();
    if (!failure.empty()) {
        out << "error: " << failure << "\n";
        out.flush();
        return 1;
    }
    out.flush();
    return 0;
}
