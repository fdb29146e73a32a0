// The camera-controls panel's cost over the ONVIF calls it makes: the first
// opening (the panel shown and the probe of what the camera offers: presets, PTZ
// node, focus move options, read on a worker, until its answer is in the panel) and
// one press/release pair of the left arrow in continuous mode
// (ContinuousMove, Stop), beside the same requests made by the entry points alone,
// in alternating rounds (ours first in even rounds). The probe's and the pair's
// requests run on a worker of the same registry on both sides (the panel never
// makes the window wait for a camera), and the pair's requests from the interface
// thread are timed for information. Before
// each side's round the posted events of the one before are handled, untimed, so
// neither side pays for the other's leftovers. Prints each round, both medians, the
// median of the rounds' ratios, the simulator's request count per operation and
// where a panel pair's time goes.
// Goal: at most 1.2 x, no extra request.
// Runs offscreen against the camera simulator and the RTSP test server on loopback.
//   camera_controls_bench [--rounds N] [--case probe|press|both]
#include "app/device_data.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "app/device_model.h"
#include "app/worker_registry.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "ui/kit/device_call.h"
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

// Requests the simulator has logged so far (one JSON line each). Only what was
// added since the last count is read: reading the whole log before every round
// would push the caches' contents out just before the timed part.
class RequestLog {
public:
    explicit RequestLog(QString path) : path_(std::move(path)) {}
    int count()
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset_))
            return -1;
        const QByteArray added = file.readAll();
        offset_ += added.size();
        lines_ += int(added.count('\n'));
        return lines_;
    }

private:
    QString path_;
    qint64 offset_ = 0;
    int lines_ = 0;
};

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
bool pressByEntryPoints(ONVIF_DEVICE* device, const ONVIF_PROFILE* profile, std::vector<double>* moveMs,
    std::vector<double>* stopMs)
{
    const int64_t begun = CameraCommandQueue::Trace::nowNs();
    ptz_ContinuousMove_REQ move;
    memset(&move, 0, sizeof(move));
    snprintf(move.ProfileToken, sizeof(move.ProfileToken), "%s", profile->token);
    move.Velocity.PanTiltFlag = 1;
    move.Velocity.PanTilt.x = -0.5f;
    move.Velocity.PanTilt.y = 0;
    const bool moved = onvif_ptz_ContinuousMove(device, &move, nullptr) != 0;
    const int64_t between = CameraCommandQueue::Trace::nowNs();
    ptz_Stop_REQ stop;
    memset(&stop, 0, sizeof(stop));
    snprintf(stop.ProfileToken, sizeof(stop.ProfileToken), "%s", profile->token);
    stop.PanTiltFlag = stop.ZoomFlag = 1;
    stop.PanTilt = stop.Zoom = 1;
    const bool stopped = onvif_ptz_Stop(device, &stop, nullptr) != 0;
    moveMs->push_back(double(between - begun) / 1e6);
    stopMs->push_back(double(CameraCommandQueue::Trace::nowNs() - between) / 1e6);
    return stopped && moved;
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

// Where a panel pair's time goes, from its start, the worker's step times and its
// end (the commands ran in pairs, in order); medians.
void printPanelSteps(const std::vector<std::pair<int64_t, int64_t>>& spans,
    const std::vector<CameraCommandQueue::Trace::Ran>& ran)
{
    if (ran.size() != spans.size() * 2) {
        std::printf("  (the worker ran %zu commands for %zu pairs: no step breakdown)\n", ran.size(), spans.size());
        return;
    }
    std::vector<double> toMove, move, between, stop, toEnd;
    for (size_t i = 0; i < spans.size(); ++i) {
        const CameraCommandQueue::Trace::Ran& m = ran[2 * i];
        const CameraCommandQueue::Trace::Ran& s = ran[2 * i + 1];
        toMove.push_back(double(m.startNs - spans[i].first) / 1e6);
        move.push_back(double(m.endNs - m.startNs) / 1e6);
        between.push_back(double(s.startNs - m.endNs) / 1e6);
        stop.push_back(double(s.endNs - s.startNs) / 1e6);
        toEnd.push_back(double(spans[i].second - s.endNs) / 1e6);
    }
    std::printf("  panel pair, medians (ms): press to the worker's move %.3f | move %.3f | to the stop %.3f | "
                "stop %.3f | to both answers reported %.3f\n",
        bench_median(toMove), bench_median(move), bench_median(between), bench_median(stop), bench_median(toEnd));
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

    RequestLog requests(log);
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
            || !benchWaitFor([&] { return tile.playingFlag() == 1 && tile.diagnosis().state == LiveDiagnostics::StateLive; })) {
            std::fprintf(stderr, "camera_controls_bench: the tile did not go live\n");
            return 1;
        }
        // The tile's very first opening also moves the panel into the host and styles
        // it once; one figure, printed for information beside the rounds below.
        settleEvents();
        QElapsedTimer firstClock;
        firstClock.start();
        tile.toggleCameraControls();
        FloatWidget* toolbar = tile.floatWidget();
        // Until the camera's answer is in the panel.
        if (toolbar != nullptr)
            benchWaitFor([toolbar] { return !toolbar->cameraControlsReading(); });
        const double firstMs = double(firstClock.nsecsElapsed()) / 1e6;
        if (toolbar == nullptr || !toolbar->cameraControlsOpen() || toolbar->cameraControlsReading()) {
            std::fprintf(stderr, "camera_controls_bench: the panel did not open\n");
            return 1;
        }
        const ONVIF_PROFILE* profile = FloatWidget::controlProfile(device, toolbar->profileToken());
        char source[100] = {};
        if (profile == nullptr || !toolbar->getVideoSourceToken(device, source, sizeof(source))) {
            std::fprintf(stderr, "camera_controls_bench: no profile or video source\n");
            return 1;
        }

        // First opening: a new probe each round (as after a new profile token). The
        // panel opens at once and reads the camera on a worker of the registry it uses;
        // the opening ends when the answer is in the panel. The reference makes the
        // same requests on a worker of the same registry while the interface thread
        // waits in its event loop.
        int panelRequests = -1;
        int directRequests = -1;
        // The interface thread's CPU per opening, each side (where the panel's own cost is).
        std::vector<double> panelOpenCpuMs;
        std::vector<double> panelToggleCpuMs; // of it, the opening call itself (the rest: the answer applied, layout, paint)
        std::vector<double> directOpenCpuMs;
        auto panelProbe = [&]() -> double {
            tile.toggleCameraControls(); // closes
            toolbar->setRemoteControlProfile(toolbar->profileToken());
            settleEvents();
            const int before = requests.count();
            bool probed = false;
            QEventLoop answered;
            const QMetaObject::Connection done = QObject::connect(toolbar, &FloatWidget::cameraControlsProbed,
                &answered, [&] {
                    probed = true;
                    answered.quit();
                });
            const double cpu = bench_thread_cpu_s();
            QElapsedTimer clock;
            clock.start();
            tile.toggleCameraControls();
            panelToggleCpuMs.push_back((bench_thread_cpu_s() - cpu) * 1e3);
            if (!probed && toolbar->cameraControlsOpen())
                answered.exec();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            panelOpenCpuMs.push_back((bench_thread_cpu_s() - cpu) * 1e3);
            QObject::disconnect(done);
            panelRequests = requests.count() - before;
            if (!toolbar->cameraControlsOpen() || !probed) {
                status = 1;
                return -1;
            }
            return ms;
        };
        auto directProbe = [&]() -> double {
            settleEvents();
            const int before = requests.count();
            const double cpu = bench_thread_cpu_s();
            QElapsedTimer clock;
            clock.start();
            bool ok = false;
            QEventLoop answered;
            const int worker = DeviceCall::fallbackWorkers().start("bench calls", device, [&](MacOnvifIo::Gate&) {
                ok = probeByEntryPoints(onvif, profile, source);
                QMetaObject::invokeMethod(&answered, &QEventLoop::quit, Qt::QueuedConnection);
            });
            if (worker != 0)
                answered.exec();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            directOpenCpuMs.push_back((bench_thread_cpu_s() - cpu) * 1e3);
            directRequests = requests.count() - before;
            if (!ok) {
                status = 1;
                return -1;
            }
            return ms;
        };
        if (probeCase) {
            std::printf("the tile's very first opening (panel moved into the host and styled, the camera read): %.2f ms\n",
                firstMs);
            const BenchRounds r = bench_alternate("ms, first opening: panel vs entry points", rounds, panelProbe, directProbe);
            std::printf("  the interface thread's CPU in an opening, medians: panel %.2f ms (the opening call %.2f ms), "
                        "entry points %.2f ms\n",
                bench_median(panelOpenCpuMs), bench_median(panelToggleCpuMs), bench_median(directOpenCpuMs));
            print("first opening (probe)", r, panelRequests, directRequests);
        }

        // A press/release pair of the left arrow (continuous mode). The panel sends its
        // commands on a worker of the registry it uses (the window never waits for a
        // camera), so the reference makes the same requests on a worker of the same
        // registry while the interface thread waits in its event loop. The requests
        // made by the interface thread itself are timed as well, for information: a
        // worker woken from idle pays for its wake-up there. Besides the time, each
        // side's context switches per pair, the panel's hand-overs between threads as
        // its command queue records them, and where a pair's time goes.
        QPushButton* left = toolbar->form()->btnLeft;
        long panelSwitches = 0;
        int panelPairs = 0;
        double panelInterfaceCpuMs = 0;
        // Per panel pair: when it began and when the panel reported both answers.
        std::vector<std::pair<int64_t, int64_t>> panelSpans;
        struct DirectSide {
            const char* name;
            bool onWorker;
            long switches = 0;
            int pairs = 0;
            int requests = -1;
            std::vector<double> moveMs {}; // each request's own time
            std::vector<double> stopMs {};
        };
        DirectSide onWorker {"entry points on a worker", true};
        DirectSide onInterface {"entry points on the interface thread", false};
        auto trace = std::make_shared<CameraCommandQueue::Trace>();
        auto panelPress = [&]() -> double {
            settleEvents();
            const int before = requests.count();
            const long switches = contextSwitches();
            const double cpu = bench_thread_cpu_s();
            const int64_t begun = CameraCommandQueue::Trace::nowNs();
            QElapsedTimer clock;
            clock.start();
            pointer(left, QEvent::MouseButtonPress);
            pointer(left, QEvent::MouseButtonRelease);
            // The pair ends when the camera answered both.
            if (toolbar->pendingCameraCommands() > 0) {
                QEventLoop answered;
                QObject::connect(toolbar, &FloatWidget::cameraCommandsSettled, &answered, &QEventLoop::quit);
                answered.exec();
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            panelSpans.emplace_back(begun, CameraCommandQueue::Trace::nowNs());
            panelInterfaceCpuMs += (bench_thread_cpu_s() - cpu) * 1e3;
            panelSwitches += contextSwitches() - switches;
            ++panelPairs;
            panelRequests = requests.count() - before;
            return ms;
        };
        auto directPress = [&](DirectSide& side) -> double {
            settleEvents();
            const int before = requests.count();
            const long switches = contextSwitches();
            QElapsedTimer clock;
            clock.start();
            bool ok = false;
            if (side.onWorker) {
                QEventLoop answered;
                const int worker = DeviceCall::fallbackWorkers().start("bench calls", device, [&](MacOnvifIo::Gate&) {
                    ok = pressByEntryPoints(onvif, profile, &side.moveMs, &side.stopMs);
                    QMetaObject::invokeMethod(&answered, &QEventLoop::quit, Qt::QueuedConnection);
                });
                if (worker != 0)
                    answered.exec();
            } else {
                ok = pressByEntryPoints(onvif, profile, &side.moveMs, &side.stopMs);
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            side.switches += contextSwitches() - switches;
            ++side.pairs;
            side.requests = requests.count() - before;
            if (!ok) {
                status = 1;
                return -1;
            }
            return ms;
        };
        if (pressCase) {
            panelRequests = -1;
            CameraCommandQueue::setTrace(trace);
            const BenchRounds r = bench_alternate("ms, press/release: panel vs entry points on a worker", rounds,
                panelPress, [&] { return directPress(onWorker); });
            const BenchRounds info = bench_alternate("ms, press/release: panel vs entry points on the interface thread",
                std::max(10, rounds / 2), panelPress, [&] { return directPress(onInterface); });
            CameraCommandQueue::setTrace(nullptr);
            if (panelPairs > 0 && onWorker.pairs > 0 && onInterface.pairs > 0) {
                std::lock_guard<std::mutex> lock(trace->mutex);
                size_t chained = 0;
                for (const CameraCommandQueue::Trace::Ran& ran : trace->ran)
                    chained += ran.chained ? 1 : 0;
                std::printf("per pair: panel %.2f hand-overs to a worker, %.2f back, %.2f commands run straight after "
                            "the one before; context switches panel %.1f, %s %.1f, %s %.1f\n",
                    double(trace->toWorker) / panelPairs, double(trace->toInterface) / panelPairs,
                    double(chained) / panelPairs, double(panelSwitches) / panelPairs, onWorker.name,
                    double(onWorker.switches) / onWorker.pairs, onInterface.name,
                    double(onInterface.switches) / onInterface.pairs);
                printPanelSteps(panelSpans, trace->ran);
                for (const DirectSide* side : {&onWorker, &onInterface})
                    std::printf("  %s, medians (ms): move %.3f | stop %.3f\n", side->name, bench_median(side->moveMs),
                        bench_median(side->stopMs));
                std::printf("  the interface thread's CPU in a panel pair: %.2f ms (mean)\n",
                    panelInterfaceCpuMs / panelPairs);
            }
            std::printf("for information, the panel over the entry points on the interface thread: ratio %.2f "
                        "(%.2f ms beside %.2f ms)\n",
                info.ok ? info.ratioMedian() : -1.0, info.oursMedian(), info.referenceMedian());
            const bool sameRequests = onInterface.requests == onWorker.requests;
            print("press/release pair (ContinuousMove, Stop)", r, panelRequests, sameRequests ? onWorker.requests : -1);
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
