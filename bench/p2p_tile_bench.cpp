// Remote tiles beside LAN tiles in the main window (offscreen), on loopback: the
// demo's remote site (the signalling stand-in, the node agent DEMOAGENT1 and its
// camera "Remote Lobby", one channel), and the same cameras added as LAN cameras,
// so both sides play the same RTSP test server mounts.
//
// (a) double-click on the camera's row to the first frame its tile paints: the
//     remote camera (its agent's session up and the camera read beforehand, so the
//     time holds the stream request to the agent, the agent's own RTSP session and
//     the data channel) beside the same camera as a LAN one (read beforehand).
//     Goal: ratio <= 1.5.
// (b) a 4-tile wall: a four-channel camera whose channels play /wall/1 .. /wall/4
//     (640x360 H.264 at 25 frames per second), each channel double-clicked onto a
//     tile, remote beside LAN; the CPU time of this process over --seconds (20)
//     from the moment all four tiles paint. Goal: ratio <= 1.3.
// Rounds alternate (ours first on even rounds); the medians of the rounds' ratios
// are printed with the goal and the load. A copying ffmpeg client per mount keeps
// the server's encoders running for both sides alike.
//
// Not a test: figures are printed with their goal and never fail the run.
//
//   p2p_tile_bench [--rounds N] [--wall-rounds N] [--seconds S]
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/app_settings.h"
#include "app/p2p_registry_hook.h"
#include "bench/bench_app_env.h"
#include "bench/bench_child.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "onvif/core/onvif_transport.h"
#include "p2p/config/p2p_config.h"
#include "p2p/config/p2p_manager.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/stream/p2p_open_trace.h"
#include "p2p/stream/stream_label.h"
#include "ui/devices/remote_access_controller.h"
#include "ui/main/onvifclient.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr const char* kAgentId = "DEMOAGENT1";
constexpr const char* kCode = "246810";
constexpr const char* kLobbyUuid = "demo-remote-lobby";
constexpr const char* kWallUuid = "bench-wall";
constexpr int kWallTiles = 4;
constexpr double kGoalFirstRatio = 1.5;
constexpr double kGoalCpuRatio = 1.3;
// Bound of one wait on the peers and the window (a loaded machine is slow); not a measure.
constexpr int kWaitMs = 60000;

double processCpuS()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Lets the event loop run for ms without spinning, so the wait itself costs no CPU.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void closeAll(OnvifClient& window)
{
    window.slotStopAll();
    benchDrainPlayers();
    // The agent ends its stream and closes the channel after the release.
    idle(500);
}

QModelIndex rowOf(const ONVIF_DEVICE_EX* device)
{
    DeviceModel* model = g_pDevData->deviceModel;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->getOrgData(model->index(r, 0)) == device)
            return model->index(r, 0);
    }
    return {};
}

// The remote device with that uuid once its read filled its profiles.
ONVIF_DEVICE_EX* readRemoteDevice(const char* uuid)
{
    DeviceModel* model = g_pDevData->deviceModel;
    const std::string host = std::string("p2p://") + uuid;
    for (int r = 0; r < model->rowCount(); ++r) {
        ONVIF_DEVICE_EX* device = model->getOrgData(model->index(r, 0));
        if (device != nullptr && device->is_p2p != 0 && host == device->onvif_device.binfo.XAddr.host &&
            device->onvif_device.profiles != nullptr && device->login_required == 0)
            return device;
    }
    return nullptr;
}

bool tilePainted(VideoWidget* tile)
{
    return tile != nullptr && !tile->surface()->frameImage().isNull();
}

// Where a remote open's time went: when the tile asked the agent for the stream
// (after the double-click, ms), how many times it asked, and each step of the open
// after the double-click, the client's (its trace) and the agent's (VX_AGENT_TRACE).
struct RemoteOpens {
    std::vector<double> askedMs;
    std::vector<double> requests;
    std::map<std::string, std::vector<double>> clientSteps;
    std::map<std::string, std::vector<double>> agentSteps;
};
RemoteOpens g_remoteOpens;
QString g_agentTrace;

// The agent's steps for the stream label at or after fromUs, in ms after it.
void takeAgentSteps(const std::string& label, int64_t fromUs)
{
    QFile file(g_agentTrace);
    if (!file.open(QIODevice::ReadOnly))
        return;
    std::map<std::string, double> first;
    QTextStream in(&file);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() != 3 || f[1].toStdString() != label)
            continue;
        const double ms = (f[0].toDouble() * 1000.0 - double(fromUs)) / 1000.0;
        if (ms >= 0 && first.count(f[2].toStdString()) == 0)
            first[f[2].toStdString()] = ms;
    }
    for (const auto& [step, ms] : first)
        g_remoteOpens.agentSteps[step].push_back(ms);
}

void takeClientSteps(const std::string& address, int64_t fromUs)
{
    const P2POpenTrace trace = p2p_open_trace_last(address);
    for (int i = 0; i < static_cast<int>(P2POpenStep::Count); ++i) {
        const auto step = static_cast<P2POpenStep>(i);
        if (trace.at(step) >= fromUs)
            g_remoteOpens.clientSteps[p2p_open_step_name(step)].push_back(double(trace.at(step) - fromUs) / 1000.0);
    }
}

void printSteps(const char* side, const std::map<std::string, std::vector<double>>& steps)
{
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [step, ms] : steps)
        order.emplace_back(bench_median(ms), step);
    std::sort(order.begin(), order.end());
    std::printf("  %s:", side);
    for (const auto& [ms, step] : order)
        std::printf(" %s %.0f;", step.c_str(), ms);
    std::printf("\n");
}

// Double-click on the row to the first painted frame of the tile it fills, in ms; < 0 on failure.
double openOnce(OnvifClient& window, const ONVIF_DEVICE_EX* device, const char* side)
{
    closeAll(window);
    const QModelIndex row = rowOf(device);
    VideoWidget* tile = window.widgetManager()->getWidget(0);
    const int requestsBefore = tile != nullptr ? tile->remotePlayback().attachRequests() : 0;
    double askedMs = -1;
    QElapsedTimer clock;
    clock.start();
    const int64_t clickedUs = p2p_open_trace_now_us();
    window.slotDevDoubleClicked(row);
    const bool ok = benchWaitFor([&] {
        tile = window.widgetManager()->getWidget(0);
        if (askedMs < 0 && tile != nullptr && tile->remotePlayback().attachRequests() > requestsBefore)
            askedMs = double(clock.nsecsElapsed()) / 1e6;
        return tilePainted(tile);
    }, kWaitMs);
    const double ms = ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
    if (ok && device->is_p2p != 0) {
        g_remoteOpens.askedMs.push_back(askedMs);
        g_remoteOpens.requests.push_back(tile->remotePlayback().attachRequests() - requestsBefore);
        // The paint that ended the wait is marked once the wait's round of events ends.
        idle(50);
        const std::string address = tile->source().address.toStdString();
        takeClientSteps(address, clickedUs);
        takeAgentSteps(streamLabelFor(address), clickedUs);
    }
    if (!ok)
        std::fprintf(stderr, "p2p_tile_bench: the %s tile showed no frame (%s)\n", side,
            tile != nullptr ? tile->source().address.toUtf8().constData() : "no tile");
    return ms;
}

// The four channels double-clicked onto the wall, then this process's CPU seconds
// over seconds; < 0 on failure.
double wallCpu(OnvifClient& window, const ONVIF_DEVICE_EX* device, int seconds, const char* side)
{
    closeAll(window);
    DeviceModel* model = g_pDevData->deviceModel;
    const QModelIndex row = rowOf(device);
    if (model->rowCount(row) < kWallTiles) {
        std::fprintf(stderr, "p2p_tile_bench: the %s wall camera has %d channel rows\n", side, model->rowCount(row));
        return -1;
    }
    for (int ch = 0; ch < kWallTiles; ++ch)
        window.slotDevDoubleClicked(model->index(ch, 0, row));
    WidgetManager* wall = window.widgetManager();
    const bool ok = benchWaitFor([&] {
        for (int i = 0; i < kWallTiles; ++i) {
            if (!tilePainted(wall->getWidget(i)))
                return false;
        }
        return true;
    }, kWaitMs);
    if (!ok) {
        std::fprintf(stderr, "p2p_tile_bench: the %s wall did not paint on every tile\n", side);
        return -1;
    }
    // The pictures each tile paints while measured: both sides must show the same rate.
    std::vector<int> painted(kWallTiles, 0);
    std::vector<QMetaObject::Connection> counters;
    for (int i = 0; i < kWallTiles; ++i) {
        counters.push_back(QObject::connect(wall->getWidget(i)->surface(), &VideoSubWidget::videoSurfacePainted,
            wall, [&painted, i] { ++painted[i]; }));
    }
    const double cpu0 = processCpuS();
    idle(seconds * 1000);
    const double cpu = processCpuS() - cpu0;
    for (const QMetaObject::Connection& c : counters)
        QObject::disconnect(c);
    std::printf("    %-6s wall:", side);
    for (int i = 0; i < kWallTiles; ++i)
        std::printf(" %s %d painted;", wall->getWidget(i)->source().address.toUtf8().constData(), painted[i]);
    std::printf(" CPU %.2f s\n", cpu);
    return cpu;
}

// A node stand-in whose first output line is its port; ended with the object.
class NodePeer {
public:
    int start(const std::string& peers, const std::string& script, const std::vector<std::string>& args)
    {
        if (!child_.startScript(peers, script, args))
            return 0;
        const int port = std::atoi(child_.line(kWaitMs).c_str());
        child_.drainInBackground();
        return port;
    }

private:
    BenchChild child_;
};

std::string remoteCamera(const char* uuid, const char* name, int port, const std::vector<std::string>& paths)
{
    std::string json = std::string("{\"uuid\": \"") + uuid + "\", \"name\": \"" + name +
                       "\", \"manufacturer\": \"Vextora\", \"model\": \"SIM-1\", \"ip\": \"127.0.0.1\", \"port\": " +
                       std::to_string(port) + ", \"xaddr\": \"http://127.0.0.1:" + std::to_string(port) +
                       "/onvif/device_service\", \"auth\": {\"user\": \"admin\", \"pass\": \"admin\"}, \"profiles\": [";
    for (size_t i = 0; i < paths.size(); ++i) {
        const int channel = static_cast<int>(i / 2) + 1;
        const int stream = static_cast<int>(i % 2) + 1;
        const std::string token = "Profile_" + std::to_string(channel) + "_" + std::to_string(stream);
        json += std::string(i ? ", " : "") + "{\"uri\": \"rtsp://p2p://" + uuid + "/" + paths[i] + "\", \"name\": \"" +
                (stream == 1 ? "main" : "sub") + std::to_string(channel) + "\", \"token\": \"" + token + "\"}";
    }
    return json + "]}";
}

void printRatio(const char* what, const char* unit, const BenchRounds& r, double goal)
{
    if (r.ok)
        std::printf("%s: remote %.2f %s, LAN %.2f %s (medians of %zu)\n", what, r.oursMedian(), unit,
            r.referenceMedian(), unit, r.ratios.size());
    bench_print_ratio(what, r.ok ? r.ratioMedian() : -1, goal);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    int wallRounds = 3;
    int seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int v = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0 && v > 0)
            rounds = v;
        else if (std::strcmp(argv[i], "--wall-rounds") == 0 && v > 0)
            wallRounds = v;
        else if (std::strcmp(argv[i], "--seconds") == 0 && v > 0 && v <= 600)
            seconds = v;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // No secret store of the user's: the code stays in the throw-away list.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/p2p_tile_bench", 1);
    BenchAppEnv env(argc, argv, "p2p_tile_bench");
    if (!env.ok())
        return 1;
    p2p_install_remote_access();

    const QString peersDir = QStringLiteral(VX_PEERS_DIR);
    const std::string peers = VX_PEERS_DIR;
    BenchPeer rtsp;
    if (!rtsp.start(peersDir, QStringLiteral("rtsp_server.py"), {QStringLiteral("--wall-mounts")})) {
        std::fprintf(stderr, "p2p_tile_bench: the RTSP test server did not start\n");
        return 1;
    }
    const QString streams = QStringLiteral("rtsp://127.0.0.1:%1/{profile}").arg(rtsp.port());
    BenchPeer lobby;
    BenchPeer wallCamera;
    const QStringList simArgs {QStringLiteral("--auth"), QStringLiteral("none"), QStringLiteral("--rtsp-url"), streams};
    if (!lobby.start(peersDir, QStringLiteral("camera_sim.py"), simArgs + QStringList {"--channels", "1"}) ||
        !wallCamera.start(peersDir, QStringLiteral("camera_sim.py"), simArgs + QStringList {"--channels", "4"})) {
        std::fprintf(stderr, "p2p_tile_bench: the camera simulator did not start\n");
        return 1;
    }
    // The wall camera's channel N plays /wall/N (main and sub alike).
    std::vector<std::string> wallPaths;
    QByteArray profiles = "{\"profiles\": [";
    for (int ch = 1; ch <= kWallTiles; ++ch) {
        for (int stream = 1; stream <= 2; ++stream) {
            const QByteArray token = QStringLiteral("Profile_%1_%2").arg(ch).arg(stream).toUtf8();
            profiles += QStringLiteral("%1{\"token\": \"%2\", \"name\": \"%2\", \"width\": 640, \"height\": 360, "
                                       "\"encoding\": \"H264\", \"fixed\": true, \"source\": \"VideoSource_%3\", "
                                       "\"vsc\": \"VSC_%3\", \"uri\": \"rtsp://127.0.0.1:%4/wall/%3\"}")
                            .arg(ch == 1 && stream == 1 ? "" : ", ", QString::fromUtf8(token))
                            .arg(ch)
                            .arg(rtsp.port())
                            .toUtf8();
            wallPaths.push_back("wall/" + std::to_string(ch));
        }
    }
    profiles += "]}";
    if (!benchSimControl(wallCamera.port(), profiles)) {
        std::fprintf(stderr, "p2p_tile_bench: the wall camera refused its profiles\n");
        return 1;
    }

    // The remote site: the signalling stand-in and the agent naming both cameras.
    NodePeer signal;
    const int signalPort = signal.start(peers, "p2p/signal.mjs", {"--codes", std::string(kAgentId) + "=" + kCode});
    if (signalPort <= 0) {
        std::fprintf(stderr, "p2p_tile_bench: the signalling stand-in did not start (npm ci --prefix tests/peers/p2p?)\n");
        return 1;
    }
    const std::string signalUrl = "ws://127.0.0.1:" + std::to_string(signalPort) + "/";
    const QString devicesPath = env.home() + QStringLiteral("/remote-devices.json");
    {
        QFile file(devicesPath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray::fromStdString(
            "[" + remoteCamera(kLobbyUuid, "Remote Lobby", lobby.port(), {"Profile_1_1", "Profile_1_2"}) + ", " +
            remoteCamera(kWallUuid, "Remote Wall", wallCamera.port(), wallPaths) + "]"));
    }
    // The agent writes the steps of each stream here.
    g_agentTrace = env.home() + QStringLiteral("/agent-trace.txt");
    setenv("VX_AGENT_TRACE", g_agentTrace.toLocal8Bit().constData(), 1);
    NodePeer agent;
    if (agent.start(peers, "p2p/agent.mjs",
            {"--loopback", "--signal", signalUrl, "--id", kAgentId, "--code", kCode, "--devices",
                devicesPath.toStdString(), "--rtsp-base", "rtsp://127.0.0.1:" + std::to_string(rtsp.port())}) <= 0) {
        std::fprintf(stderr, "p2p_tile_bench: the agent stand-in did not start\n");
        return 1;
    }
    std::vector<pid_t> keepers;
    for (const std::string mount : {"/Profile_1_1", "/wall/1", "/wall/2", "/wall/3", "/wall/4"})
        keepers.push_back(bench_start(bench_copy_client_args(rtsp.port(), mount)));

    // The window's remote access as the demo sets it up: the server, loopback ICE and
    // the agent in the saved list.
    saveP2PSignalServer(QString::fromStdString(signalUrl));
    saveP2PLoopbackOnly(true);
    {
        P2PPeerMap entries;
        P2PPeerEntry& e = entries[QString::fromLatin1(kAgentId)];
        e.id = QString::fromLatin1(kAgentId);
        e.verify = QString::fromLatin1(kCode);
        e.enabled = true;
        if (!P2PConfig().save(entries)) {
            std::fprintf(stderr, "p2p_tile_bench: the remote access list could not be saved\n");
            return 1;
        }
    }

    g_pDevData = new DeviceData(nullptr);
    std::unique_ptr<OnvifClient> mainWindow = benchMainWindow();
    OnvifClient& window = *mainWindow;

    // The session up and both cameras synced and read through it.
    ONVIF_DEVICE_EX* remoteLobby = nullptr;
    ONVIF_DEVICE_EX* remoteWall = nullptr;
    if (!benchWaitFor([&] {
            remoteLobby = readRemoteDevice(kLobbyUuid);
            remoteWall = readRemoteDevice(kWallUuid);
            return remoteLobby != nullptr && remoteWall != nullptr &&
                   g_pDevData->deviceModel->rowCount(rowOf(remoteWall)) >= kWallTiles;
        }, 3 * kWaitMs)) {
        RemoteAccessController* remote = window.remoteAccess();
        std::fprintf(stderr, "p2p_tile_bench: the remote cameras were not synced and read (%s; reads %d applied, %d failed)\n",
            remote != nullptr && !remote->entries().empty()
                ? p2pSessionStateToText(P2PManager::view(remote->entries().begin()->second).state)
                : "no agent",
            remote != nullptr ? remote->decisions().readsApplied : -1,
            remote != nullptr ? remote->decisions().readsFailed : -1);
        return 1;
    }
    ONVIF_DEVICE_EX* lanLobby = benchAddSimCamera(lobby.port(), true);
    ONVIF_DEVICE_EX* lanWall = benchAddSimCamera(wallCamera.port(), true);
    if (lanLobby == nullptr || lanWall == nullptr) {
        std::fprintf(stderr, "p2p_tile_bench: the LAN cameras could not be read\n");
        return 1;
    }
    // One unmeasured open each, so neither side pays for a first use.
    if (openOnce(window, remoteLobby, "remote") < 0)
        return 1;
    const QString remoteAddress = window.widgetManager()->getWidget(0)->source().address;
    if (openOnce(window, lanLobby, "LAN") < 0)
        return 1;
    std::printf("Remote Lobby (%s through agent %s) beside the same camera as a LAN one (%s), %s\n",
        remoteAddress.toUtf8().constData(), kAgentId,
        window.widgetManager()->getWidget(0)->source().address.toUtf8().constData(), bench_load_text().c_str());

    std::printf("double-click to the first painted frame, %d rounds alternating:\n", rounds);
    const BenchRounds first = bench_alternate("  first frame (ms)", rounds,
        [&] { return openOnce(window, remoteLobby, "remote"); }, [&] { return openOnce(window, lanLobby, "LAN"); });
    std::printf("4-tile wall (/wall/1..4, 640x360 at 25 fps), this process's CPU over %d s, %d rounds alternating:\n",
        seconds, wallRounds);
    const BenchRounds cpu = bench_alternate("  wall CPU (s)", wallRounds,
        [&] { return wallCpu(window, remoteWall, seconds, "remote"); },
        [&] { return wallCpu(window, lanWall, seconds, "LAN"); });
    closeAll(window);

    std::printf("remote opens: the stream asked of the agent %.0f ms after the double-click (median), "
                "%.0f request(s) per open (median)\n",
        bench_median(g_remoteOpens.askedMs), bench_median(g_remoteOpens.requests));
    std::printf("remote open, each step after the double-click (ms, medians):\n");
    printSteps("client", g_remoteOpens.clientSteps);
    printSteps("agent", g_remoteOpens.agentSteps);
    printRatio("remote tile, double-click to first painted frame", "ms", first, kGoalFirstRatio);
    printRatio("4-tile remote wall, process CPU", "s", cpu, kGoalCpuRatio);

    for (pid_t keeper : keepers) {
        if (keeper > 0) {
            kill(keeper, SIGTERM);
            bench_wait(keeper);
        }
    }
    mainWindow.reset();
    RtcRuntime::shutdown();
    return 0;
}
