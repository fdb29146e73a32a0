// A remote camera stream over a data channel beside the same stream played straight,
// on loopback: the RTSP test server's 1080p25 H.264 mount (--hd-mount, one shared
// encoder kept running by an ffmpeg copy client).
//
// (a) straight: a player plays rtsp://127.0.0.1:PORT/h264-1080p over RTSP/TCP;
// (b) remote: the node agent (tests/peers/p2p/agent.mjs, its session up beforehand)
//     relays the mount's RTSP session (TCP, interleaved) as access units on an
//     "rtspch" channel; the client's bridge reassembles them into the same player.
// Per side: the first picture after the open request (for (b) the agent's own RTSP
// session is inside it) and the client process's CPU time over --seconds (20) from
// the first picture. Medians of --rounds (5), the two alternating in order.
// Goals: CPU ratio <= 1.3, first-picture ratio <= 1.5.
//
// Not a test: figures are printed with their goal and never fail the run.
//
//   p2p_stream_bench [--rounds N] [--seconds S]
#include "bench/bench_child.h"
#include "bench/bench_process.h"

#include "p2p/session/p2p_rtc_peer.h"

#include "media/media_startup.h"
#include "media/player/rtsp_player.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_ice_config.h"
#include "p2p/stream/p2p_rtsp_bridge.h"
#include "p2p/stream/p2p_stream_table.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kAgentId = "AGENT1";
constexpr const char* kCode = "123456";
constexpr const char* kMount = "/h264-1080p";
constexpr double kGoalCpuRatio = 1.3;
constexpr double kGoalFirstRatio = 1.5;
// Bound of one wait on the peers (a loaded machine is slow); not a measure.
constexpr int kWaitMs = 60000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double processCpuS()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A peer program whose first output line is its port; ended with the object.
class Peer {
public:
    // Its port, 0 when it printed none.
    int start(std::vector<std::string> argv)
    {
        if (!child_.start(std::move(argv)))
            return 0;
        const int port = std::atoi(child_.line(kWaitMs).c_str());
        child_.drainInBackground();
        return port;
    }

private:
    BenchChild child_;
};

struct Round {
    double firstMs = -1;
    double cpuS = -1;
    uint64_t frames = 0;
};

bool waitFirstPicture(CRtspPlayer& player)
{
    const Clock::time_point t0 = Clock::now();
    while (msSince(t0) < kWaitMs) {
        if (!player.presentation().take().isNull())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The player's part of a round, from the open request: first picture, then the CPU
// of seconds of playing.
Round measure(CRtspPlayer& player, Clock::time_point asked, int seconds)
{
    Round r;
    if (!waitFirstPicture(player))
        return r;
    r.firstMs = msSince(asked);
    const uint64_t frames0 = player.decodedFrames();
    const double cpu0 = processCpuS();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    r.cpuS = processCpuS() - cpu0;
    r.frames = player.decodedFrames() - frames0;
    return r;
}

void preparePlayer(CRtspPlayer& player)
{
    player.setPlayerStatistics(true);
    player.setWindowSize(QSize(1920, 1080));
}

Round straight(const std::string& url, int seconds)
{
    CRtspPlayer player;
    preparePlayer(player);
    player.setRtpOverUdp(0);
    const Clock::time_point asked = Clock::now();
    if (!player.open(QString::fromStdString(url), 0) || !player.play())
        return Round{};
    Round r = measure(player, asked, seconds);
    player.setClosing();
    player.close();
    return r;
}

Round remote(P2PRtcPeer& peer, const std::string& address, int seconds)
{
    CRtspPlayer player;
    preparePlayer(player);
    if (!player.open(QString::fromStdString(address), 0) || !player.play())
        return Round{};
    const Clock::time_point asked = Clock::now();
    if (peer.streams().attachPlayerToRtspToken(address, &player, peer.controlToken()) != 0)
        return Round{};
    Round r = measure(player, asked, seconds);
    peer.streams().releaseRtspPlayback(address, player.p2pDelivery(), peer.controlToken());
    player.setClosing();
    player.close();
    return r;
}

std::vector<double> field(const std::vector<Round>& rounds, double Round::*member)
{
    std::vector<double> out;
    for (const Round& r : rounds)
        if (r.*member >= 0)
            out.push_back(r.*member);
    return out;
}

void printRatio(const char* what, const char* unit, double mine, double ref, double goal)
{
    if (mine > 0 && ref > 0)
        std::printf("%s: remote %.2f %s, straight %.2f %s\n", what, mine, unit, ref, unit);
    bench_print_ratio(what, mine > 0 && ref > 0 ? mine / ref : -1, goal);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int v = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0 && v > 0)
            rounds = v;
        else if (std::strcmp(argv[i], "--seconds") == 0 && v > 0 && v <= 600)
            seconds = v;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!media_startup()) {
        std::fprintf(stderr, "p2p_stream_bench: the media kit did not start\n");
        return 1;
    }
    const std::string peers = VX_PEERS_DIR;
    Peer rtsp;
    const int rtspPort = rtsp.start({"/usr/bin/python3", peers + "/rtsp_server.py", "--hd-mount"});
    Peer signal;
    const int signalPort = signal.start({"node", peers + "/p2p/signal.mjs"});
    if (rtspPort <= 0 || signalPort <= 0) {
        std::fprintf(stderr, "p2p_stream_bench: the RTSP server or the signalling stand-in did not start "
                             "(npm ci --prefix tests/peers/p2p?)\n");
        return 1;
    }
    const std::string rtspBase = "rtsp://127.0.0.1:" + std::to_string(rtspPort);
    const std::string signalUrl = "ws://127.0.0.1:" + std::to_string(signalPort) + "/";
    Peer agent;
    if (agent.start({"node", peers + "/p2p/agent.mjs", "--loopback", "--signal", signalUrl, "--id", kAgentId,
                     "--code", kCode, "--rtsp-base", rtspBase}) <= 0) {
        std::fprintf(stderr, "p2p_stream_bench: the agent stand-in did not start\n");
        return 1;
    }
    // The shared encoder runs for both sides alike.
    const pid_t keeper = bench_start(bench_copy_client_args(rtspPort, kMount));

    P2PIceSettings ice;
    ice.loopbackOnly = true;
    P2PSessionConfig config;
    config.signalServer = signalUrl;
    config.ice = p2pIceConfiguration(ice);
    auto peer = std::make_shared<P2PRtcPeer>(kAgentId, kCode, config);
    peer->startSupervised();
    const Clock::time_point t0 = Clock::now();
    while (peer->overallSessionState() != P2PSessionConnected && msSince(t0) < kWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (peer->overallSessionState() != P2PSessionConnected) {
        std::fprintf(stderr, "p2p_stream_bench: the session did not connect\n");
        return 1;
    }

    std::printf("1080p25 H.264 (%s), straight over RTSP/TCP beside through the agent over a data channel; "
                "client CPU over %d s from the first picture; medians of %d, alternating\n",
                kMount, seconds, rounds);
    const std::string url = rtspBase + kMount;
    const std::string address = std::string("rtsp://p2p://bench-camera") + kMount;
    std::vector<Round> straightRounds;
    std::vector<Round> remoteRounds;
    for (int r = 0; r < rounds; ++r) {
        auto one = [&](bool isRemote) {
            Round x = isRemote ? remote(*peer, address, seconds) : straight(url, seconds);
            std::printf("  round %d %-8s first picture %.0f ms, CPU %.2f s, %llu frames\n", r + 1,
                        isRemote ? "remote" : "straight", x.firstMs, x.cpuS, static_cast<unsigned long long>(x.frames));
            std::fflush(stdout);
            (isRemote ? remoteRounds : straightRounds).push_back(x);
        };
        one(r % 2 != 0);
        one(r % 2 == 0);
    }
    printRatio("client CPU", "s", bench_median(field(remoteRounds, &Round::cpuS)),
               bench_median(field(straightRounds, &Round::cpuS)), kGoalCpuRatio);
    printRatio("first picture after the open request", "ms", bench_median(field(remoteRounds, &Round::firstMs)),
               bench_median(field(straightRounds, &Round::firstMs)), kGoalFirstRatio);
    if (keeper > 0) {
        kill(keeper, SIGTERM);
        bench_wait(keeper);
    }
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    RtcRuntime::shutdown();
    return 0;
}
