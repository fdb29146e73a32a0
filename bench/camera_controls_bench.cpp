// The camera-controls panel's cost over the ONVIF calls it makes: the first
// opening (the probe of what the camera offers: presets, PTZ node, focus move
// options) and one press/release pair of the left arrow in continuous mode
// (ContinuousMove, Stop), beside the same requests made by the entry points alone,
// in alternating rounds (ours first in even rounds). Before each side's round the
// posted events of the one before are handled, untimed, so neither side pays for
// the other's leftovers. Prints each round, both medians, the median of the
// rounds' ratios and the simulator's request count per operation.
// Goal: at most 1.2 x, no extra request.
// Runs offscreen against the camera simulator and the RTSP test server on loopback.
//   camera_controls_bench [--rounds N] [--case probe|press|both]
#include "app/device_data.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "app/device_model.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_widget.h"
#include "ui_FloatWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// Requests the simulator has logged so far (one JSON line each).
int requestCount(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count('\n'));
}

void pointer(QAbstractButton* button, QEvent::Type type)
{
    const QPointF local = QRectF(button->rect()).center();
    QMouseEvent event(type, local, button->mapToGlobal(local), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &event);
}

// The probe's requests through the entry points: presets, the node, focus options.
bool probeByEntryPoints(ONVIF_DEVICE* device, const ONVIF_PROFILE* profile, const char* sourceToken)
{
    ptz_GetPresets_REQ presetsReq;
    memset(&presetsReq, 0, sizeof(presetsReq));
    snprintf(presetsReq.ProfileToken, sizeof(presetsReq.ProfileToken), "%s", profile->token);
    ptz_GetPresets_RES presets;
    memset(&presets, 0, sizeof(presets));
    bool ok = onvif_ptz_GetPresets(device, &presetsReq, &presets) != 0;
    onvif_free_PTZPresets(&presets.PTZPresets);
    if (profile->PTZConfiguration != nullptr) {
        ptz_GetNode_REQ nodeReq;
        memset(&nodeReq, 0, sizeof(nodeReq));
        snprintf(nodeReq.NodeToken, sizeof(nodeReq.NodeToken), "%s",
            profile->PTZConfiguration->PTZConfiguration.NodeToken);
        ptz_GetNode_RES node;
        memset(&node, 0, sizeof(node));
        ok = onvif_ptz_GetNode(device, &nodeReq, &node) != 0 && ok;
    } else {
        ptz_GetNodes_RES nodes;
        memset(&nodes, 0, sizeof(nodes));
        ok = onvif_ptz_GetNodes(device, nullptr, &nodes) != 0 && ok;
        onvif_free_PTZNodes(&nodes.PTZNode);
    }
    img_GetMoveOptions_REQ optionsReq;
    memset(&optionsReq, 0, sizeof(optionsReq));
    snprintf(optionsReq.VideoSourceToken, sizeof(optionsReq.VideoSourceToken), "%s", sourceToken);
    img_GetMoveOptions_RES options;
    memset(&options, 0, sizeof(options));
    return onvif_img_GetMoveOptions(device, &optionsReq, &options) != 0 && ok;
}

// The press/release pair's requests through the entry points.
bool pressByEntryPoints(ONVIF_DEVICE* device, const ONVIF_PROFILE* profile)
{
    ptz_ContinuousMove_REQ move;
    memset(&move, 0, sizeof(move));
    snprintf(move.ProfileToken, sizeof(move.ProfileToken), "%s", profile->token);
    move.Velocity.PanTiltFlag = 1;
    move.Velocity.PanTilt.x = -0.5f;
    move.Velocity.PanTilt.y = 0;
    const bool moved = onvif_ptz_ContinuousMove(device, &move, nullptr) != 0;
    ptz_Stop_REQ stop;
    memset(&stop, 0, sizeof(stop));
    snprintf(stop.ProfileToken, sizeof(stop.ProfileToken), "%s", profile->token);
    stop.PanTiltFlag = stop.ZoomFlag = 1;
    stop.PanTilt = stop.Zoom = 1;
    return onvif_ptz_Stop(device, &stop, nullptr) != 0 && moved;
}

// Context switches of the whole process so far (every thread, ended ones too).
long contextSwitches()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Handles what earlier rounds posted (layout, paint, deferred deletes), untimed.
void settleEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void print(const char* what, const BenchRounds& r, int panelRequests, int directRequests)
{
    std::printf("%s (medians of %d rounds):\n", what, int(r.ratios.size()));
    std::printf("  panel          %8.2f ms  %d request(s)\n", r.oursMedian(), panelRequests);
    std::printf("  entry points   %8.2f ms  %d request(s)\n", r.referenceMedian(), directRequests);
    std::printf("  extra requests: %d\n", panelRequests - directRequests);
    const bool same = panelRequests >= 0 && panelRequests == directRequests;
    bench_print_ratio(std::string(what) + ", panel over the entry points", r.ok && same ? r.ratioMedian() : -1, 1.2);
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "camera_controls_bench");
    if (!env.ok())
        return 1;
    int rounds = 60;
    bool probeCase = true;
    bool pressCase = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            rounds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--case") && i + 1 < argc) {
            const char* c = argv[++i];
            probeCase = !std::strcmp(c, "probe") || !std::strcmp(c, "both");
            pressCase = !std::strcmp(c, "press") || !std::strcmp(c, "both");
        } else {
            probeCase = pressCase = false;
        }
    }
    if (!probeCase && !pressCase) {
        std::fprintf(stderr, "usage: camera_controls_bench [--rounds N] [--case probe|press|both]\n");
        return 2;
    }

    const QString peers = QStringLiteral(VX_PEERS_DIR);
    BenchPeer rtsp;
    if (!rtsp.start(peers, QStringLiteral("rtsp_server.py"),
            {"--auth", "digest", "--user", "admin", "--password", "admin"})) {
        std::fprintf(stderr, "camera_controls_bench: the RTSP test server did not start\n");
        return 1;
    }
    const QString log = env.home() + QStringLiteral("/requests.jsonl");
    BenchPeer camera;
    if (!camera.start(peers, QStringLiteral("camera_sim.py"),
            {"--auth", "wsse", "--rtsp-url", QStringLiteral("rtsp://127.0.0.1:%1/{profile}").arg(rtsp.port()),
                "--presets", "Entrance,Parking", "--log", log})) {
        std::fprintf(stderr, "camera_controls_bench: the camera simulator did not start\n");
        return 1;
    }

    auto* store = new DeviceData(nullptr);
    g_pDevData = store;
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = store->addDevice(&record);
    ONVIF_DEVICE* onvif = device ? &device->onvif_device : nullptr;
    if (onvif != nullptr) {
        onvif_initDevice(onvif, "127.0.0.1", camera.port(), 0);
        onvif_SetAuthInfo(onvif, "admin", "admin");
        onvif_SetAuthMethod(onvif, 1); // WS-Security, as the camera asks
        onvif_SetReqTimeout(onvif, 5000);
    }
    if (onvif == nullptr || !run_device_read(onvif, MediaChoice::Media1).ok) {
        std::fprintf(stderr, "camera_controls_bench: the camera could not be read\n");
        return 1;
    }
    if (onvif->curProfile == nullptr)
        onvif->curProfile = onvif->profiles;
    device->state = 1;
    store->deviceModel->syncVideoChannels(device);

    int status = 0;
    {
        QWidget host;
        host.setFixedSize(304, 640);
        new QVBoxLayout(&host);
        VideoWidget tile;
        tile.resize(642, 362);
        tile.setCameraControlsHost(&host);
        tile.show();
        if (!tile.setOnvifLiveChannel(device, QString(), StreamKind::Main)
            || !benchWaitFor([&] { return tile.playingFlag() == 1 && tile.diagnosticState() == LiveDiagnostics::StateLive; })) {
            std::fprintf(stderr, "camera_controls_bench: the tile did not go live\n");
            return 1;
        }
        // The tile's very first opening also moves the panel into the host and styles
        // it once; one figure, printed for information beside the rounds below.
        settleEvents();
        QElapsedTimer firstClock;
        firstClock.start();
        tile.toggleCameraControls();
        const double firstMs = double(firstClock.nsecsElapsed()) / 1e6;
        FloatWidget* toolbar = tile.floatWidget();
        if (toolbar == nullptr || !toolbar->cameraControlsOpen()) {
            std::fprintf(stderr, "camera_controls_bench: the panel did not open\n");
            return 1;
        }
        const ONVIF_PROFILE* profile = FloatWidget::controlProfile(device, toolbar->profileToken());
        char source[100] = {};
        if (profile == nullptr || !toolbar->getVideoSourceToken(device, source, sizeof(source))) {
            std::fprintf(stderr, "camera_controls_bench: no profile or video source\n");
            return 1;
        }

        // First opening: a new probe each round (as after a new profile token).
        int panelRequests = -1;
        int directRequests = -1;
        auto panelProbe = [&]() -> double {
            tile.toggleCameraControls(); // closes
            toolbar->setRemoteControlProfile(toolbar->profileToken());
            settleEvents();
            const int before = requestCount(log);
            QElapsedTimer clock;
            clock.start();
            tile.toggleCameraControls();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            panelRequests = requestCount(log) - before;
            if (!toolbar->cameraControlsOpen()) {
                status = 1;
                return -1;
            }
            return ms;
        };
        auto directProbe = [&]() -> double {
            settleEvents();
            const int before = requestCount(log);
            QElapsedTimer clock;
            clock.start();
            const bool ok = probeByEntryPoints(onvif, profile, source);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            directRequests = requestCount(log) - before;
            if (!ok) {
                status = 1;
                return -1;
            }
            return ms;
        };
        if (probeCase) {
            std::printf("the tile's very first opening (panel moved into the host and styled): %.2f ms\n", firstMs);
            const BenchRounds r = bench_alternate("ms, first opening: panel vs entry points", rounds, panelProbe, directProbe);
            print("first opening (probe)", r, panelRequests, directRequests);
        }

        // A press/release pair of the left arrow (continuous mode). Besides the time,
        // each side's context switches per pair, and the panel's hand-overs between
        // threads as its command queue records them.
        QPushButton* left = toolbar->form()->btnLeft;
        long panelSwitches = 0;
        long directSwitches = 0;
        int panelPairs = 0;
        int directPairs = 0;
        auto trace = std::make_shared<CameraCommandQueue::Trace>();
        auto panelPress = [&]() -> double {
            settleEvents();
            const int before = requestCount(log);
            const long switches = contextSwitches();
            QElapsedTimer clock;
            clock.start();
            pointer(left, QEvent::MouseButtonPress);
            pointer(left, QEvent::MouseButtonRelease);
            // The panel sends on a worker: the pair ends when the camera answered both.
            if (toolbar->pendingCameraCommands() > 0) {
                QEventLoop answered;
                QObject::connect(toolbar, &FloatWidget::cameraCommandsSettled, &answered, &QEventLoop::quit);
                answered.exec();
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            panelSwitches += contextSwitches() - switches;
            ++panelPairs;
            panelRequests = requestCount(log) - before;
            return ms;
        };
        auto directPress = [&]() -> double {
            settleEvents();
            const int before = requestCount(log);
            const long switches = contextSwitches();
            QElapsedTimer clock;
            clock.start();
            const bool ok = pressByEntryPoints(onvif, profile);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            directSwitches += contextSwitches() - switches;
            ++directPairs;
            directRequests = requestCount(log) - before;
            if (!ok) {
                status = 1;
                return -1;
            }
            return ms;
        };
        if (pressCase) {
            panelRequests = directRequests = -1;
            CameraCommandQueue::setTrace(trace);
            const BenchRounds r = bench_alternate("ms, press/release: panel vs entry points", rounds, panelPress, directPress);
            CameraCommandQueue::setTrace(nullptr);
            if (panelPairs > 0 && directPairs > 0) {
                std::lock_guard<std::mutex> lock(trace->mutex);
                size_t chained = 0;
                for (const CameraCommandQueue::Trace::Ran& ran : trace->ran)
                    chained += ran.chained ? 1 : 0;
                std::printf("per pair: panel %.2f hand-overs to a worker, %.2f back, %.2f commands run straight after "
                            "the one before; context switches panel %.1f, entry points %.1f\n",
                    double(trace->toWorker) / panelPairs, double(trace->toInterface) / panelPairs,
                    double(chained) / panelPairs, double(panelSwitches) / panelPairs,
                    double(directSwitches) / directPairs);
            }
            print("press/release pair (ContinuousMove, Stop)", r, panelRequests, directRequests);
        }
        if (status != 0)
            std::fprintf(stderr, "camera_controls_bench: a request failed\n");
        tile.resetPTZUI();
        tile.closeVideo();
        benchDrainPlayers();
    }
    g_ptzOwner = nullptr;
    store->clearDevices();
    g_pDevData = nullptr;
    delete store;
    return status;
}
