// A new resolution applied in the video encoder dialog to the first frame of that
// size painted on the tile playing the profile: the dialog's Apply, the tile's
// close and reopen and its first decoded picture. The reference does the same work
// bare: the same SetVideoEncoderConfiguration through the kit's call, then the
// bare player that plays the mount is closed and a new one opened to its first
// picture at the new size. Both sides therefore wait on the same camera request and
// the same fresh encoder at the RTSP test server (it builds each session's encoder
// from the camera's state). Every change goes to the other of 320 x 180 and
// 640 x 360; rounds alternate which side goes first, 10 rounds, each with the load,
// the median of the rounds' ratios is the result. Goal: at most 1.3 x. Runs
// offscreen against the camera simulator and the RTSP test server following its
// encoders, both on loopback.
#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "media/player/rtsp_player.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/media/trt_req.h"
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
#include <QPointer>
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

// The reference's player: after a change, the one playing is closed and a new one
// opened on url, as the tile does; ms from clock's start to its first picture of
// the wanted size, < 0 when none came. The new player keeps playing.
double barePlayerReopen(std::unique_ptr<CRtspPlayer>& player, const QString& url, QSize wanted,
    const QElapsedTimer& clock)
{
    player.reset();
    auto fresh = std::make_unique<CRtspPlayer>();
    CRtspPlayer* p = fresh.get();
    p->setWindowSize(QSize(640, 360));
    double first = -1;
    QObject::connect(p, &CVideoPlayer::macVideoFrameAvailable, p, [&first, &clock, p, wanted] {
        const QImage image = p->presentation().take();
        if (!image.isNull() && first < 0 && QSize(p->getVideoWidth(), p->getVideoHeight()) == wanted)
            first = double(clock.nsecsElapsed()) / 1e6;
    });
    if (p->open(url, 0))
        p->play();
    benchWaitFor([&] { return first >= 0; });
    QObject::disconnect(p, &CVideoPlayer::macVideoFrameAvailable, p, nullptr);
    player = std::move(fresh);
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
    int changes = 0; // every change, on either side, goes to the other size

    // One Apply in the dialog to the tile's first picture at the new size, in ms.
    auto applyRound = [&]() -> double {
        const auto& next = sizes[changes++ % 2];
        // The re-read an applied change starts would hold the next reopen back.
        if (!benchWaitFor([&] { return device->info_thread == 0; })) {
            std::fprintf(stderr, "encoder_apply_bench: the device read did not end\n");
            return -1;
        }
        QElapsedTimer clock;
        double painted = -1;
        // The tile may already show the wanted size (the reference changed the camera
        // under it): only the player the Apply opens counts.
        const QPointer<CVideoPlayer> before(tile->player());
        const QMetaObject::Connection paints =
            QObject::connect(tile->surface(), &VideoSubWidget::videoSurfacePainted, tile, [&] {
                // The surface holds the picture scaled to the tile: the player tells its size.
                const CVideoPlayer* player = tile->player();
                if (painted < 0 && clock.isValid() && player != nullptr && player != before.data() &&
                    !tile->surface()->frameImage().isNull() &&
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
            return -1;
        }
        return painted;
    };

    // The same request through the kit's call, then the bare player reopened.
    std::unique_ptr<CRtspPlayer> bare;
    auto bareRound = [&]() -> double {
        const auto& next = sizes[changes++ % 2];
        if (!benchWaitFor([&] { return device->info_thread == 0; }))
            return -1;
        const _VideoEncoderConfigurationList* held = device->onvif_device.profiles->VideoEncoderConfiguration;
        if (held == nullptr)
            return -1;
        trt_SetVideoEncoderConfiguration_REQ req {};
        req.Configuration = held->VideoEncoderConfiguration;
        req.Configuration.Resolution.Width = next.picture.width();
        req.Configuration.Resolution.Height = next.picture.height();
        req.ForcePersistence = 1;
        QElapsedTimer clock;
        clock.start();
        if (!onvif_trt_SetVideoEncoderConfiguration(&device->onvif_device, &req, nullptr)) {
            std::fprintf(stderr, "encoder_apply_bench: the kit's Set was refused\n");
            return -1;
        }
        const double first = barePlayerReopen(bare, mount, next.picture, clock);
        if (first < 0)
            std::fprintf(stderr, "encoder_apply_bench: the bare player showed no %dx%d picture\n",
                next.picture.width(), next.picture.height());
        return first;
    };

    // Leaves the 1920 x 1080 start and starts the reference's player; not counted.
    if (applyRound() < 0 || bareRound() < 0)
        return 1;
    std::printf("encoder apply to the first picture at the new size, %d rounds:\n", kRounds);
    const BenchRounds r = bench_alternate("ms, Apply -> tile vs Set + bare player", kRounds, applyRound, bareRound);
    bare.reset();
    window.slotStopAll();
    benchDrainPlayers();

    std::printf("  Apply -> tile %.1f ms, Set + bare player reopen %.1f ms (medians of %d)\n", r.oursMedian(),
        r.referenceMedian(), int(r.ratios.size()));
    bench_print_ratio("encoder apply, Apply to the tile's picture over Set + bare player",
        r.ok ? r.ratioMedian() : -1, 1.3);
    return 0;
}
