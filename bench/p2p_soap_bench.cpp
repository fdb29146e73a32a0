// What an ONVIF request to a camera behind a remote agent costs beside the same
// request sent straight to the camera: GetDeviceInformation to the camera simulator
// (tests/peers/camera_sim.py), (a) as a "p2p://<uuid>" device whose requests go over
// the session's control channel to the node stand-in agent (agent.mjs, behind
// signal.mjs; the session is up beforehand) and from there over HTTP to the camera,
// and (b) sent straight over HTTP. Each round sends --requests requests one after
// the other on each road, the two roads alternating; the figure is the time per
// request, the median of the rounds. Goal: ratio <= 1.5. Where a tunnel request's
// time goes is printed beside it: the client's send and its reply's arrival (wall
// clock) against the agent's own record of each request (VX_AGENT_TRACE), medians.
//
// Not a test: figures are printed with their goal and never fail the run.
//
//   p2p_soap_bench [--rounds N] [--requests N]
#include "bench/bench_child.h"
#include "bench/bench_process.h"

// The session's header before any Qt one: Qt's "emit" keyword would rename its emit().
#include "p2p/session/p2p_rtc_peer.h"

#include "base/kit_startup.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/onvif_startup.h"
#include "onvif/services/device/tds_res.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/rtc/rtc_runtime.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAgentId = "AGENT1";
constexpr const char* kCode = "123456";
constexpr double kGoalRatio = 1.5;
// Bound of a wait on the peers (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A peer script (node for .mjs, Debian's Python otherwise) that prints its port
// first; ended with the object.
class Peer {
public:
    bool start(const std::string& script, const std::vector<std::string>& args)
    {
        if (!child_.startScript(VX_PEERS_DIR, script, args))
            return false;
        port_ = std::atoi(child_.line(kPeerWaitMs).c_str());
        // The peer goes on writing (the simulator a line per request).
        child_.drainInBackground();
        return port_ > 0;
    }
    int port() const { return port_; }

private:
    BenchChild child_;
    int port_ = 0;
};

double epochMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One tunnel request as the client saw it: sent and answered (epoch ms).
struct ClientTimes {
    double sent = 0;
    double answered = 0;
};

// Milliseconds per request for count GetDeviceInformation on device; -1 when one
// failed. Each request's times are added to times when it is given.
double perRequestMs(ONVIF_DEVICE* device, int count, std::vector<ClientTimes>* times = nullptr)
{
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        tds_GetDeviceInformation_RES info {};
        const double sent = times != nullptr ? epochMs() : 0;
        if (onvif_tds_GetDeviceInformation(device, nullptr, &info) != 1) {
            std::fprintf(stderr, "p2p_soap_bench: request %d to %s failed: %s\n", i + 1, device->binfo.XAddr.host,
                onvif_GetErrString(device));
            return -1;
        }
        if (times != nullptr)
            times->push_back({sent, epochMs()});
    }
    return msSince(t0) / count;
}

// The agent's steps of one request: "<epoch ms> soap:<rid> <step>" lines.
struct AgentTimes {
    double request = 0;
    double upstreamReply = 0;
    double replySent = 0;
};

std::map<long, AgentTimes> readAgentTrace(const std::string& path)
{
    std::map<long, AgentTimes> byRid;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return byRid;
    char line[256];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        double at = 0;
        long rid = 0;
        char step[64] = {};
        if (std::sscanf(line, "%lf soap:%ld %63s", &at, &rid, step) != 3)
            continue;
        AgentTimes& t = byRid[rid];
        if (std::strcmp(step, "request") == 0)
            t.request = at;
        else if (std::strcmp(step, "upstream-reply") == 0)
            t.upstreamReply = at;
        else if (std::strcmp(step, "reply-sent") == 0)
            t.replySent = at;
    }
    std::fclose(file);
    return byRid;
}

// Pairs the client's requests with the agent's in order (both sides send one at a
// time; the agent's requests before the client's first are the session's warm-up)
// and prints the median of each step.
void printBreakdown(const std::vector<ClientTimes>& client, const std::map<long, AgentTimes>& agent)
{
    std::vector<AgentTimes> steps;
    for (const auto& [rid, t] : agent)
        if (!client.empty() && t.request >= client.front().sent - 1 && t.replySent > 0)
            steps.push_back(t);
    std::sort(steps.begin(), steps.end(), [](const AgentTimes& a, const AgentTimes& b) { return a.request < b.request; });
    if (steps.size() != client.size()) {
        std::printf("breakdown: not shown (%zu client requests, %zu in the agent's trace)\n", client.size(),
            steps.size());
        return;
    }
    std::vector<double> toAgent, upstream, atAgent, back, whole;
    for (size_t i = 0; i < steps.size(); ++i) {
        toAgent.push_back(steps[i].request - client[i].sent);
        upstream.push_back(steps[i].upstreamReply - steps[i].request);
        atAgent.push_back(steps[i].replySent - steps[i].upstreamReply);
        back.push_back(client[i].answered - steps[i].replySent);
        whole.push_back(client[i].answered - client[i].sent);
    }
    std::printf("tunnel request, medians of %zu (ms): client call to the agent's receipt %.2f, the agent's HTTP "
                "request to the camera %.2f, the agent's reply sent %.2f later, reply sent to the client call's "
                "return %.2f; whole %.2f\n",
        steps.size(), bench_median(toAgent), bench_median(upstream), bench_median(atAgent), bench_median(back),
        bench_median(whole));
}

void initDevice(ONVIF_DEVICE* device, const char* host, int port)
{
    memset(device, 0, sizeof(*device));
    onvif_initDevice(device, host, port, 0);
    onvif_SetAuthInfo(device, "admin", "admin");
    onvif_SetAuthMethod(device, 1);
    onvif_SetReqTimeout(device, 10000);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int requests = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--requests") == 0)
            requests = std::max(1, std::atoi(argv[i + 1]));
    }
    kit_keep_standard_descriptors();
    signal(SIGPIPE, SIG_IGN);
    if (!onvif_startup()) {
        std::fprintf(stderr, "p2p_soap_bench: the ONVIF layer did not start\n");
        return 1;
    }

    Peer camera;
    Peer signalling;
    Peer agent;
    if (!camera.start("camera_sim.py", {}) || !signalling.start("p2p/signal.mjs", {})) {
        std::fprintf(stderr, "p2p_soap_bench: the camera simulator or the signalling stand-in did not start\n");
        return 1;
    }
    char devices[] = "/tmp/p2p_soap_bench_XXXXXX";
    const int fd = mkstemp(devices);
    if (fd < 0)
        return 1;
    const std::string list = "[{\"uuid\":\"cam-1\",\"name\":\"bench\",\"xaddr\":\"http://127.0.0.1:" +
        std::to_string(camera.port()) + "/onvif/device_service\",\"auth\":{\"user\":\"admin\",\"pass\":\"admin\"}}]";
    const bool written = write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size());
    close(fd);
    const std::string url = "ws://127.0.0.1:" + std::to_string(signalling.port()) + "/";
    const std::string agentTrace = std::string(devices) + ".trace";
    setenv("VX_AGENT_TRACE", agentTrace.c_str(), 1);
    if (!written || !agent.start("p2p/agent.mjs", {"--loopback", "--signal", url, "--id", kAgentId, "--devices", devices})) {
        std::fprintf(stderr, "p2p_soap_bench: the agent did not start\n");
        unlink(devices);
        unlink(agentTrace.c_str());
        return 1;
    }

    p2p_install_remote_access();
    P2PSessionConfig config;
    config.signalServer = url;
    config.ice.loopback_only = true;
    auto peer = std::make_shared<P2PRtcPeer>(kAgentId, kCode, config);
    peer->startSupervised();
    const Clock::time_point t0 = Clock::now();
    while ((peer->deviceList().counters().taken.load() == 0 || peer->soap().pending() != 0) && msSince(t0) < kPeerWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The agent reads its device list again at every refresh of the session's list
    // (every 10 s): the file stays until the agent is done with it, or the camera
    // leaves the list and every later tunnel request fails.
    if (peer->deviceList().counters().taken.load() == 0) {
        std::fprintf(stderr, "p2p_soap_bench: no session with the agent\n");
        unlink(devices);
        unlink(agentTrace.c_str());
        return 1;
    }

    ONVIF_DEVICE tunnel;
    ONVIF_DEVICE straight;
    initDevice(&tunnel, "p2p://cam-1", 0);
    initDevice(&straight, "127.0.0.1", camera.port());
    std::vector<double> tunnelMs;
    std::vector<double> straightMs;
    std::vector<ClientTimes> tunnelTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternating which road goes first.
        for (int side = 0; side < 2; ++side) {
            const bool viaTunnel = (side == 0) == (round % 2 == 0);
            const double ms = viaTunnel ? perRequestMs(&tunnel, requests, &tunnelTimes)
                                        : perRequestMs(&straight, requests);
            if (ms >= 0)
                (viaTunnel ? tunnelMs : straightMs).push_back(ms);
        }
    }
    const double a = bench_median(tunnelMs);
    const double b = bench_median(straightMs);
    std::printf("GetDeviceInformation x %d, medians of %d rounds, alternating\n", requests, rounds);
    if (a > 0 && b > 0) {
        std::printf("time per request: through the tunnel %.2f ms, straight %.2f ms\n", a, b);
        printBreakdown(tunnelTimes, readAgentTrace(agentTrace));
        bench_print_ratio("GetDeviceInformation through the tunnel over straight", a / b, kGoalRatio);
    } else {
        std::printf("not measured (tunnel %zu/%d rounds, straight %zu/%d) | %s\n", tunnelMs.size(), rounds,
            straightMs.size(), rounds, bench_load_text().c_str());
    }
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    RtcRuntime::shutdown();
    unlink(devices);
    unlink(agentTrace.c_str());
    return 0;
}
