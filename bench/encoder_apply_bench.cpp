// A new resolution applied in the video encoder dialog to the first frame of that
// size painted on the tile playing the profile: the dialog's Apply, the tile's
// close and reopen and its first decoded picture. Median of 10 Applies that
// alternate between 320 x 180 and 640 x 360, beside a bare player opening the same
// mount to its first picture (interleaved, at the size just applied). Goal: at most
// 1.3 x the bare player. Runs offscreen against the camera simulator and the RTSP
// test server following its encoders, both on loopback.
#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "media/player/rtsp_player.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 10;

// Chooses item in the dialog the window opens, presses Apply and waits for its
// answer; clock starts at the press.
int applyItem(QDialog& dialog, const QString& item, QElapsedTimer& clock, bool& sent)
{
    auto* encoder = qobject_cast<EncodingSetting*>(&dialog);
    if (encoder == nullptr || !benchWaitFor([&] { return encoder->isIdle(); }))
        return QDialog::Rejected;
    auto* list = encoder->findChild<QComboBox*>(QStringLiteral("cmbEncoder"));
    const int index = list->findText(item);
    if (index < 0)
        return QDialog::Rejected;
    list->setCurrentIndex(index);
    int outcome = -1;
    QObject::connect(encoder, &EncodingSetting::applyFinished, encoder, [&](int result, const QString&) {
        outcome = result;
    });
    clock.start();
    encoder->findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    sent = benchWaitFor([&] { return outcome >= 0; }) && outcome == EncodingSetting::Sent;
    return QDialog::Rejected;
}

// A bare player opening url, to its first picture, in ms; < 0 when none came.
double barePlayerFirstPicture(const QString& url, QSize* picture)
{
    auto player = std::make_unique<CRtspPlayer>();
    CRtspPlayer* p = player.get();
    p->setWindowSize(QSize(640, 360));
    double first = -1;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(p, &CVideoPlayer::macVideoFrameAvailable, p, [&] {
        const QImage image = p->presentation().take();
        if (!image.isNull() && first < 0) {
            first = double(clock.nsecsElapsed()) / 1e6;
            *picture = QSize(p->getVideoWidth(), p->getVideoHeight());
        }
    });
    if (p->open(url, 0))
        p->play();
    benchWaitFor([&] { return first >= 0; });
    player.reset();
    benchDrainPlayers();
    return first;
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;

    const QString peers = QStringLiteral(VX_PEERS_DIR);
    BenchPeer sim;
    if (!sim.start(peers, QStringLiteral("camera_sim.py"), {QStringLiteral("--auth"), QStringLiteral("none")})) {
        std::fprintf(stderr, "encoder_apply_bench: the camera simulator did not start\n");
        return 1;
    }
    BenchPeer rtsp;
    if (!rtsp.start(peers, QStringLiteral("rtsp_server.py"),
            {QStringLiteral("--follow-camera"), QStringLiteral("http://127.0.0.1:%1").arg(sim.port())})) {
        std::fprintf(stderr, "encoder_apply_bench: the RTSP test server did not start\n");
        return 1;
    }
    if (!benchSimControl(sim.port(), QStringLiteral("{\"rtsp_url\": \"rtsp://127.0.0.1:%1/{profile}\"}")
                                    .arg(rtsp.port())
                                    .toUtf8())) {
        std::fprintf(stderr, "encoder_apply_bench: the simulator took no stream address\n");
        return 1;
    }
    const QString mount = QStringLiteral("rtsp://127.0.0.1:%1/Profile_1").arg(rtsp.port());

    saveEnableLogFlag(0);
    saveMedia2Flag(0);
    g_pDevData = new DeviceData(nullptr);
    const std::unique_ptr<OnvifClient> mainWindow = benchMainWindow();
    OnvifClient& window = *mainWindow;

    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&record);
    if (device == nullptr)
        return 1;
    onvif_initDevice(&device->onvif_device, "127.0.0.1", sim.port(), 0);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    onvif_SetReqTimeout(&device->onvif_device, 5000);
    if (!run_device_read(&device->onvif_device, MediaChoice::Media1).ok || device->onvif_device.profiles == nullptr) {
        std::fprintf(stderr, "encoder_apply_bench: the camera could not be read\n");
        return 1;
    }
    device->state = 1;
    device->onvif_device.curProfile = device->onvif_device.profiles;
    g_pDevData->deviceModel->syncVideoChannels(device);
    window.deviceTree()->setCurrentDeviceIndex(g_pDevData->deviceModel->index(0, 0));

    VideoWidget* tile = window.widgetManager()->getWidget(0);
    if (tile == nullptr || !tile->setOnvifLiveChannel(device, QString(), StreamKind::Main) ||
        !benchWaitFor([&] { return !tile->surface()->frameImage().isNull(); })) {
        std::fprintf(stderr, "encoder_apply_bench: no first picture on the tile\n");
        return 1;
    }

    const struct {
        const char* item;
        QSize picture;
    } sizes[] = {{"H264 320 x 180", QSize(320, 180)}, {"H264 640 x 360", QSize(640, 360)}};
    std::vector<double> applyMs;
    std::vector<double> bareMs;
    // Round 0 leaves the 1920 x 1080 start and is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        const auto& next = sizes[round % 2];
        // The re-read an applied change starts would hold the next reopen back.
        if (!benchWaitFor([&] { return device->info_thread == 0; })) {
            std::fprintf(stderr, "encoder_apply_bench: the device read did not end\n");
            return 1;
        }
        QElapsedTimer clock;
        double painted = -1;
        const QMetaObject::Connection paints =
            QObject::connect(tile->surface(), &VideoSubWidget::videoSurfacePainted, tile, [&] {
                // The surface holds the picture scaled to the tile: the player tells its size.
                const CVideoPlayer* player = tile->player();
                if (painted < 0 && clock.isValid() && player != nullptr && !tile->surface()->frameImage().isNull() &&
                    QSize(player->getVideoWidth(), player->getVideoHeight()) == next.picture)
                    painted = double(clock.nsecsElapsed()) / 1e6;
            });
        bool sent = false;
        Prompt::setDialogHandler([&](QDialog& dialog) {
            return applyItem(dialog, QString::fromLatin1(next.item), clock, sent);
        });
        window.slotVideoEncodingSetting();
        Prompt::setDialogHandler(nullptr);
        const bool shown = sent && benchWaitFor([&] { return painted >= 0; });
        QObject::disconnect(paints);
        if (!shown) {
            std::fprintf(stderr, "encoder_apply_bench: %s did not reach the tile (%s)\n", next.item,
                sent ? "no picture of that size" : "Apply failed");
            return 1;
        }
        QSize barePicture;
        const double bare = barePlayerFirstPicture(mount, &barePicture);
        if (bare < 0 || barePicture != next.picture) {
            std::fprintf(stderr, "encoder_apply_bench: the bare player showed no %dx%d picture\n",
                next.picture.width(), next.picture.height());
            return 1;
        }
        if (round > 0) {
            applyMs.push_back(painted);
            bareMs.push_back(bare);
        }
    }
    window.slotStopAll();
    benchDrainPlayers();

    const double apply = bench_median(applyMs);
    const double bare = bench_median(bareMs);
    std::printf("encoder apply to the tile's first picture at the new size (median of %d), %s:\n", kRounds,
        bench_load_text().c_str());
    std::printf("  Apply -> tile               %8.1f ms  (%.2f x the bare player, goal <= 1.30)\n", apply,
        bare > 0 ? apply / bare : -1.0);
    std::printf("  bare player open -> picture %8.1f ms\n", bare);
    return 0;
}
