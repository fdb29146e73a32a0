// The toolbar on a tile that plays the RTSP test server's stream, offscreen: hover
// shows and hides it, pause and play, stop, the wall mute, snapshots through the
// prompt seam, main and sub with the stream button, and the buttons of features
// that are not available yet (motion alerts, camera controls).
#include "ui/tile/tile_audio.h"
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/player/rtsp_player.h"
#include "tests/app/app_test_env.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

using vxtest::drainPlayers;

// A tile playing the test server's Profile_1 stream by its address.
struct PlayingTile {
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    std::unique_ptr<VideoWidget> tile;

    PlayingTile() { g_pDevData = &store; }
    ~PlayingTile()
    {
        tile.reset();
        drainPlayers();
        Prompt::setHandler(nullptr);
        g_pDevData = nullptr;
    }
    bool start()
    {
        if (!server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}))
            return false;
        tile = makeTile();
        const QString uri = QString("rtsp://127.0.0.1:%1/Profile_1").arg(server.port());
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:toolbar-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        tile->setMediaInfo({.address = uri, .account = "admin", .password = "admin", .host = "127.0.0.1",
            .port = server.port(), .stream = s});
        return waitLive(tile.get());
    }
    static std::unique_ptr<VideoWidget> makeTile()
    {
        auto t = std::make_unique<VideoWidget>();
        t->resize(642, 302);
        t->show();
        QApplication::processEvents();
        return t;
    }
    static bool waitLive(VideoWidget* t)
    {
        return QTest::qWaitFor([&] {
            return t->playingFlag() == 1 && t->diagnosis().state == LiveDiagnostics::StateLive;
        }, kWaitMs);
    }
};

// Enter with the pointer in the middle of the tile: the toolbar shows.
void enter(VideoWidget* t)
{
    const QPoint centre = t->rect().center();
    QCursor::setPos(t->mapToGlobal(centre));
    QEnterEvent e(QPointF(centre), QPointF(t->mapTo(t->window(), centre)), QPointF(t->mapToGlobal(centre)));
    QApplication::sendEvent(t, &e);
}

void leaveTo(VideoWidget* t, QPoint global)
{
    QCursor::setPos(global);
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(t, &e);
}

bool shown(FloatWidget* bar)
{
    return bar && bar->isVisible();
}

} // namespace

TEST(VideoWidgetToolbar, HoverShowsAndHidesTheBar)
{
    PlayingTile p;
    ASSERT_TRUE(p.start());
    VideoWidget* t = p.tile.get();
    enter(t);
    FloatWidget* bar = t->floatWidget();
    ASSERT_TRUE(shown(bar));
    // Placed over the bottom of the surface, across its width.
    EXPECT_EQ(bar->parentWidget(), t->surface());
    EXPECT_EQ(bar->geometry(), QRect(0, t->surface()->height() - bar->height(), t->surface()->width(), bar->height()));

    // Onto the bar: still inside the tile, the bar stays.
    leaveTo(t, bar->mapToGlobal(bar->rect().center()));
    EXPECT_TRUE(shown(bar));
    // Elsewhere: hidden.
    leaveTo(t, t->mapToGlobal(QPoint(t->width() + 50, t->height() + 50)));
    EXPECT_FALSE(shown(bar));
    // A resize re-fits only a bar that shows.
    t->resize(562, 302);
    QApplication::processEvents();
    EXPECT_FALSE(shown(bar));
    enter(t);
    EXPECT_TRUE(shown(t->floatWidget()));
    EXPECT_EQ(bar->width(), 560);
    t->resize(642, 302);
    QApplication::processEvents();
    EXPECT_TRUE(shown(bar));
    EXPECT_EQ(bar->width(), 640);

    // An inspection preview of the same stream never gets one.
    auto preview = PlayingTile::makeTile();
    preview->setInspectionPreview();
    OnvifLiveStream s;
    s.uri = t->source().address;
    preview->setMediaInfo({.address = s.uri, .account = "admin", .password = "admin", .host = "127.0.0.1",
        .port = p.server.port(), .stream = s});
    ASSERT_TRUE(PlayingTile::waitLive(preview.get()));
    enter(preview.get());
    preview->slotFloatWidget();
    EXPECT_EQ(preview->floatWidget(), nullptr);
    preview.reset();
}

TEST(VideoWidgetToolbar, PausePlayAndStop)
{
    PlayingTile p;
    ASSERT_TRUE(p.start());
    VideoWidget* t = p.tile.get();
    enter(t);
    ASSERT_TRUE(shown(t->floatWidget()));
    QPushButton* pause = t->floatWidget()->form()->btnPause;
    EXPECT_EQ(pause->toolTip(), "Pause");
    pause->click();
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StatePaused);
    EXPECT_EQ(pause->toolTip(), "Play");
    EXPECT_EQ(pause->accessibleName(), "Play");
    // Playing again: the no-video check starts afresh from now, so the tile waits
    // for the next picture instead of reporting the pause as lost video.
    pause->click();
    EXPECT_EQ(pause->toolTip(), "Pause");
    EXPECT_FALSE(t->player()->isPaused());
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StateWaitingForVideo);

    QPointer<FloatWidget> bar = t->floatWidget();
    bar->form()->btnStop->click();
    EXPECT_TRUE(t->source().address.isEmpty());
    EXPECT_EQ(t->player(), nullptr);
    EXPECT_EQ(t->playingFlag(), 0);
    EXPECT_EQ(t->floatWidget(), nullptr);
    drainPlayers();
    EXPECT_TRUE(bar.isNull());
    // An idle tile shows no bar on hover.
    enter(t);
    EXPECT_EQ(t->floatWidget(), nullptr);
}

TEST(VideoWidgetToolbar, WallMuteRestrictsTheVolumeControls)
{
    PlayingTile p;
    ASSERT_TRUE(p.start());
    VideoWidget* t = p.tile.get();
    enter(t);
    ASSERT_TRUE(shown(t->floatWidget()));
    Ui::FloatWidget* form = t->floatWidget()->form();
    EXPECT_TRUE(form->btnVolume->isEnabled());
    t->audio().setWallAudioMuted(true);
    EXPECT_TRUE(t->audio().playbackMuted());
    EXPECT_FALSE(form->btnVolume->isEnabled());
    EXPECT_FALSE(form->sliderVolume->isEnabled());
    EXPECT_EQ(form->btnVolume->toolTip(), "Restore live audio from the bottom toolbar");
    // The toggle does nothing while the wall holds the audio.
    const bool mutedBefore = t->audio().isMuted();
    t->slotVolume();
    EXPECT_EQ(t->audio().isMuted(), mutedBefore);
    t->audio().setWallAudioMuted(false);
    EXPECT_TRUE(form->btnVolume->isEnabled());
    EXPECT_TRUE(form->sliderVolume->isEnabled());
    // A tile's own volume: 0 on the slider shows muted, 255 unmuted.
    form->sliderVolume->setValue(0);
    EXPECT_EQ(t->audio().volume(), 0);
    EXPECT_EQ(form->btnVolume->toolTip(), "Unmute audio");
    form->sliderVolume->setValue(255);
    EXPECT_EQ(form->btnVolume->toolTip(), t->audio().isMuted() ? "Unmute audio" : "Mute audio");

    // A new toolbar starts in the wall's state.
    t->audio().setWallAudioMuted(true);
    t->closeVideo();
    EXPECT_TRUE(t->audio().isWallAudioMuted());
}

TEST(VideoWidgetToolbar, SnapshotWritesAJpegAndTellsTheUser)
{
    PlayingTile p;
    ASSERT_TRUE(p.start());
    const QString folder = p.env.root() + "/shots";
    ASSERT_TRUE(QDir().mkpath(folder));
    saveSnapshotPath(folder);
    ASSERT_EQ(getSnapshotPath(), folder);
    std::vector<PromptRequest> prompts;
    Prompt::setHandler([&](const PromptRequest& r) {
        prompts.push_back(r);
        return QMessageBox::Ok;
    });
    VideoWidget* t = p.tile.get();
    enter(t);
    ASSERT_TRUE(shown(t->floatWidget()));
    t->floatWidget()->form()->btnSnapshot->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.empty(); }, kWaitMs));
    const QStringList files = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.front().startsWith("127.0.0.1_")) << files.front().toStdString();
    const QString path = folder + "/" + files.front();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(640, 360));
    EXPECT_EQ(prompts.front().title, "Tips");
    EXPECT_EQ(prompts.front().icon, QMessageBox::Information);
    EXPECT_EQ(prompts.front().text, "Snapshot successful.\nSaved to:\n" + path);
}

TEST(VideoWidgetToolbar, StreamButtonSwitchesMainToSub)
{
    PlayingTile p;
    ASSERT_TRUE(p.server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin",
        {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(p.server.port()) + "/{profile}"}));
    ONVIF_DEVICE_EX* device = addSimDevice(p.store, sim);
    ASSERT_NE(device, nullptr);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    p.tile = PlayingTile::makeTile();
    VideoWidget* t = p.tile.get();
    ASSERT_TRUE(t->setOnvifLiveChannel(device, QString(), StreamKind::Main));
    ASSERT_TRUE(PlayingTile::waitLive(t));
    enter(t);
    ASSERT_TRUE(shown(t->floatWidget()));
    // The simulator offers PTZ and imaging: the camera-controls button shows.
    EXPECT_TRUE(device->onvif_device.Capabilities.PTZ.support);
    EXPECT_TRUE(t->canOpenCameraControls());
    EXPECT_FALSE(t->floatWidget()->cameraControlsButton()->isHidden());
    device->onvif_device.Capabilities.PTZ.support = 0;
    device->onvif_device.Capabilities.Imaging.support = 0;
    EXPECT_FALSE(t->canOpenCameraControls());
    device->onvif_device.Capabilities.PTZ.support = 1;
    QPushButton* button = t->floatWidget()->form()->btnStream;
    EXPECT_EQ(button->text(), "MAIN");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->accessibleName(), "Main stream selected. Switch to Sub (lower bandwidth).");
    button->click();
    // The switch runs on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->source().shown.kind == StreamKind::Sub; }, kWaitMs));
    EXPECT_TRUE(t->source().address.endsWith("Profile_2"));
    ASSERT_TRUE(PlayingTile::waitLive(t));
    enter(t);
    ASSERT_TRUE(shown(t->floatWidget()));
    EXPECT_EQ(t->floatWidget()->form()->btnStream->text(), "SUB");
    EXPECT_EQ(t->floatWidget()->form()->btnStream->toolTip(), "Sub stream selected. Switch to Main (higher quality).");
}

// The motion notification button asks the window to arm the channel and shows
// what the window decided; the stream goes on untouched.
TEST(VideoWidgetToolbar, MotionAlertButtonAsksTheWindowAndFollowsArming)
{
    PlayingTile p;
    ASSERT_TRUE(p.start());
    VideoWidget* t = p.tile.get();
    enter(t);
    FloatWidget* bar = t->floatWidget();
    ASSERT_TRUE(shown(bar));
    // A direct live tile offers local playback, motion alerts and stream details.
    EXPECT_FALSE(bar->localPlaybackButton()->isHidden());
    EXPECT_FALSE(bar->motionAlertsButton()->isHidden());
    EXPECT_FALSE(bar->streamDetailsButton()->isHidden());
    // No device in the store: nothing to command.
    EXPECT_TRUE(bar->cameraControlsButton()->isHidden());

    CVideoPlayer* player = t->player();
    QSignalSpy playback(t, &VideoWidget::localPlaybackRequested);
    QSignalSpy alerts(t, &VideoWidget::motionAlertRequested);
    bar->motionAlertsButton()->click();
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts[0][0].value<VideoWidget*>(), t);
    EXPECT_FALSE(t->motionAlertEnabled()) << "the window arms, not the click";
    EXPECT_EQ(bar->motionAlertsButton()->toolTip(), QStringLiteral("Enable motion notifications for this channel"));

    const struct {
        bool on;
        const char* tip;
    } steps[] = {
        {true, "Motion notifications on \u2014 click to turn off"},
        {false, "Enable motion notifications for this channel"},
    };
    for (const auto& step : steps) {
        t->setMotionAlertEnabled(step.on);
        EXPECT_EQ(t->motionAlertEnabled(), step.on);
        EXPECT_EQ(bar->motionAlertsButton()->toolTip(), QString::fromUtf8(step.tip));
    }
    EXPECT_EQ(t->player(), player);
    EXPECT_EQ(t->playingFlag(), 1);
    EXPECT_FALSE(t->recording().inProgress());
    EXPECT_EQ(playback.count(), 0);
    EXPECT_LE(player->getBCDataFlag(), 0);
    EXPECT_FALSE(player->isRecording());

    // A closed tile cannot be armed and reads unarmed.
    t->setMotionAlertEnabled(true);
    t->slotCloseVideo();
    EXPECT_FALSE(t->motionAlertEnabled());
    alerts.clear();
    t->requestMotionAlert();
    EXPECT_EQ(alerts.count(), 0);
}

namespace {

int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::unique_ptr<AVFrame, FrameDeleter> rgbFrame(int format, int width, int height)
{
    std::unique_ptr<AVFrame, FrameDeleter> f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y)
        memset(f->data[0] + y * f->linesize[0], 0x80, f->linesize[0]);
    return f;
}

} // namespace

// Snapshot frames as the player hands them over: only a well-formed RGB24 picture is
// written, under a name made safe from the host.
TEST(VideoWidgetToolbar, SnapshotFramesAndFileNames)
{
    AppTestEnv env;
    const QString folder = env.root() + "/shots";
    ASSERT_TRUE(QDir().mkpath(folder));
    saveSnapshotPath(folder);
    std::vector<PromptRequest> prompts;
    Prompt::setHandler([&](const PromptRequest& r) {
        prompts.push_back(r);
        return QMessageBox::Ok;
    });
    auto t = PlayingTile::makeTile();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(closedPort());
    OnvifLiveStream s;
    s.uri = url;
    // The address played is loopback; only the host the tile names the file after is IPv6.
    t->setMediaInfo({.address = url, .host = "fe80::1%eth0", .port = 554, .stream = s});

    t->slotSnapshoted(nullptr);
    auto yuv = rgbFrame(AV_PIX_FMT_YUV420P, 64, 36);
    t->slotSnapshoted(yuv.get());
    auto narrow = rgbFrame(AV_PIX_FMT_RGB24, 64, 36);
    narrow->width = narrow->linesize[0]; // claims more pixels per row than a row holds
    t->slotSnapshoted(narrow.get());
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    auto good = rgbFrame(AV_PIX_FMT_RGB24, 64, 36);
    t->slotSnapshoted(good.get());
    const QStringList files = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.front().startsWith("fe80__1%eth0_")) << files.front().toStdString();
    EXPECT_EQ(QImageReader(folder + "/" + files.front()).size(), QSize(64, 36));
    ASSERT_EQ(prompts.size(), 1u);

    // A snapshot folder that is a plain file: the failure box names the path.
    const QString blocked = env.root() + "/not-a-folder";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    saveSnapshotPath(blocked);
    t->slotSnapshoted(good.get());
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts.back().text.startsWith("Write file failed.\nSave path:\n" + blocked + "/fe80__1%eth0_"))
        << prompts.back().text.toStdString();
    t.reset();
    drainPlayers();
    Prompt::setHandler(nullptr);
}
