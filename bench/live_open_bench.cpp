// Double-click to the first frame a tile paints, median of 10, beside ffmpeg's
// time to its first decoded frame of the same stream (`ffmpeg -rtsp_transport tcp
// -i URL -frames:v 1 -f null -`). Two cases: the stream address already read, and
// a one-channel camera added just before the double-click, whose open waits for the
// read that yields the address. Goal: the second within 1.3 x ffmpeg.
// Runs offscreen against the camera simulator and the RTSP test server on loopback.
#include "app/device_data.h"
#include "app/device_model.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 10;

void closeAll(OnvifClient& window)
{
    window.slotStopAll();
    benchDrainPlayers();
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

// Double-click on the device's row to the first painted frame, in ms; < 0 on failure.
double openOnce(OnvifClient& window, const QModelIndex& row)
{
    QElapsedTimer clock;
    clock.start();
    window.slotDevDoubleClicked(row);
    VideoWidget* tile = nullptr;
    const bool ok = benchWaitFor([&] {
        tile = window.widgetManager()->getWidget(0);
        return tile != nullptr && !tile->surface()->frameImage().isNull();
    });
    return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;

    const QString peers = QStringLiteral(VX_SOURCE_DIR "/tests/peers");
    BenchPeer rtsp;
    const QStringList rtspArgs {QStringLiteral("--auth"), QStringLiteral("digest"), QStringLiteral("--user"),
        QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")};
    if (!rtsp.start(peers, QStringLiteral("rtsp_server.py"), rtspArgs)) {
        std::fprintf(stderr, "live_open_bench: the RTSP test server did not start\n");
        return 1;
    }
    const QString streams = QStringLiteral("rtsp://127.0.0.1:%1/{profile}").arg(rtsp.port());
    BenchPeer known;
    BenchPeer fresh;
    const QStringList simArgs {QStringLiteral("--auth"), QStringLiteral("none"), QStringLiteral("--rtsp-url"), streams};
    if (!known.start(peers, QStringLiteral("camera_sim.py"), simArgs) ||
        !fresh.start(peers, QStringLiteral("camera_sim.py"), simArgs)) {
        std::fprintf(stderr, "live_open_bench: the camera simulator did not start\n");
        return 1;
    }

    g_pDevData = new DeviceData(nullptr);
    const std::unique_ptr<OnvifClient> mainWindow = benchMainWindow();
    OnvifClient& window = *mainWindow;

    // Case 1: the camera was read before; its address is known.
    ONVIF_DEVICE_EX* device = benchAddSimCamera(known.port(), false);
    if (device == nullptr || !run_device_read(&device->onvif_device, MediaChoice::Media1).ok) {
        std::fprintf(stderr, "live_open_bench: the camera could not be read\n");
        return 1;
    }
    device->state = 1;
    g_pDevData->deviceModel->syncVideoChannels(device);
    std::vector<double> knownMs;
    for (int i = 0; i < kRounds; ++i) {
        closeAll(window);
        const double ms = openOnce(window, rowOf(device));
        if (ms < 0) {
            std::fprintf(stderr, "live_open_bench: no frame on the tile\n");
            return 1;
        }
        knownMs.push_back(ms);
    }

    // Case 2: a camera added just before the double-click; the open waits for its read.
    std::vector<double> freshMs;
    for (int i = 0; i < kRounds; ++i) {
        closeAll(window);
        ONVIF_DEVICE_EX* added = benchAddSimCamera(fresh.port(), false);
        if (added == nullptr)
            return 1;
        QElapsedTimer clock;
        clock.start();
        window.deviceList()->startDeviceRead(added);
        const double ms = openOnce(window, rowOf(added));
        if (ms < 0) {
            std::fprintf(stderr, "live_open_bench: the added camera showed no frame\n");
            return 1;
        }
        freshMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        closeAll(window);
        g_pDevData->removeDevice(added);
    }

    // ffmpeg's first frame of the same stream: as it comes, and without its stream
    // probing (most of its default time), which is closer to what a tile does.
    const std::string url = QStringLiteral("rtsp://admin:admin@127.0.0.1:%1/Profile_1").arg(rtsp.port()).toStdString();
    auto ffmpegFirstFrame = [&](const std::vector<std::string>& probing, std::vector<double>* ms) {
        for (int i = 0; i < kRounds; ++i) {
            std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp"};
            args.insert(args.end(), probing.begin(), probing.end());
            args.insert(args.end(), {"-i", url, "-frames:v", "1", "-f", "null", "-"});
            QElapsedTimer clock;
            clock.start();
            if (bench_run(args) != 0) {
                std::fprintf(stderr, "live_open_bench: ffmpeg failed on %s\n", url.c_str());
                return false;
            }
            ms->push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        return true;
    };
    std::vector<double> ffmpegMs;
    std::vector<double> probeFreeMs;
    if (!ffmpegFirstFrame({}, &ffmpegMs) || !ffmpegFirstFrame({"-probesize", "32", "-analyzeduration", "0"}, &probeFreeMs))
        return 1;
    closeAll(window);

    const double reference = bench_median(ffmpegMs);
    const double probeFree = bench_median(probeFreeMs);
    std::printf("live open, first painted frame (median of %d), %s:\n", kRounds, bench_load_text().c_str());
    std::printf("  address known            %8.1f ms  (%.2f x ffmpeg, %.2f x probe-free ffmpeg)\n", bench_median(knownMs),
        bench_median(knownMs) / reference, bench_median(knownMs) / probeFree);
    std::printf("  camera added just before %8.1f ms  (%.2f x ffmpeg, goal <= 1.30; %.2f x probe-free ffmpeg)\n",
        bench_median(freshMs), bench_median(freshMs) / reference, bench_median(freshMs) / probeFree);
    std::printf("  ffmpeg -rtsp_transport tcp -frames:v 1  %8.1f ms\n", reference);
    std::printf("  the same with -probesize 32 -analyzeduration 0  %8.1f ms\n", probeFree);
    bench_print_ratio("live open, camera added just before, over ffmpeg", bench_median(freshMs) / reference, 1.3);
    return 0;
}
