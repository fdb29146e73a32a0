// Talk-back from a live tile against the RTSP test server's back-channel mounts,
// with a fake microphone playing a 1 kHz tone: the microphone button reopens the
// stream with the back channel and the server receives the tone; off reopens
// without; a stream without a back channel goes on as plain video; a recording
// blocks it; the watchdog restores plain video; and the capture device the
// settings name.
#include "ui/tile/tile_audio.h"
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/kit/tool_tip.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/audio/audio_backend.h"
#include "media/audio/audio_backend_fake.h"
#include "media/player/rtsp_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/media/audio_tone.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThreadPool>
#include <QToolTip>

#include <gtest/gtest.h>

#include <csignal>


using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

using vxtest::drainPlayers;

void enter(VideoWidget* t)
{
    const QPoint centre = t->rect().center();
    QCursor::setPos(t->mapToGlobal(centre));
    QEnterEvent e(QPointF(centre), QPointF(t->mapTo(t->window(), centre)), QPointF(t->mapToGlobal(centre)));
    QApplication::sendEvent(t, &e);
}

AudioDeviceInfo mic(const char* name)
{
    AudioDeviceInfo d;
    d.name = name;
    d.input_channels = 1;
    return d;
}

// A tile on the back-channel server with a fake microphone.
struct TalkTile {
    AppTestEnv env;
    DeviceData store;
    FakeAudioBackend mics;
    PeerProcess server;
    QString dir;
    std::unique_ptr<VideoWidget> tile;
    QStringList tips;

    TalkTile()
    {
        g_pDevData = &store;
        mics.setDevices({mic("Test Mic")});
        mics.setSine(1000, 8000);
        audio_backend_install(&mics);
        dir = env.folder("backchannel");
        saveRecordPath(env.folder("recordings"));
        ToolTip::setHandler([this](const QPoint&, const QString& text, QWidget*) { tips << text; });
        Prompt::setHandler([](const PromptRequest&) { return QMessageBox::Ok; });
    }
    ~TalkTile()
    {
        tile.reset();
        drainPlayers();
        audio_backend_install(nullptr);
        ToolTip::setHandler(nullptr);
        Prompt::setHandler(nullptr);
        g_pDevData = nullptr;
    }
    bool start(const QString& path, int watchdogMs = 8000)
    {
        if (!server.running() && !server.start("rtsp_server.py", {"--backchannel", dir.toStdString()}))
            return false;
        tile = std::make_unique<VideoWidget>();
        VideoWidget::Timing t;
        t.progressMs = 200;
        t.talkbackWatchdogMs = watchdogMs;
        t.recordingVolume = [](const QString& folder) {
            LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
            v.freeBytes = 100ll << 30;
            v.totalBytes = 1000ll << 30;
            return v;
        };
        tile->setTiming(t);
        tile->resize(642, 302);
        tile->show();
        QApplication::processEvents();
        const QString uri = QString("rtsp://127.0.0.1:%1%2").arg(server.port()).arg(path);
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:talk-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = server.port(), .stream = s});
        if (!waitLive())
            return false;
        enter(tile.get());
        return tile->floatWidget() != nullptr;
    }
    bool waitLive()
    {
        return QTest::qWaitFor([&] {
            return tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive;
        }, kWaitMs);
    }
    QPushButton* micButton() { return tile->floatWidget()->form()->btnMic; }
    qint64 rawBytes() { return QFileInfo(dir + "/pcmu.raw").size(); }
};

TEST(VideoWidgetTalkback, MicrophoneOnAndOffReopenTheStream)
{
    TalkTile t;
    ASSERT_TRUE(t.start("/backchannel/pcmu"));
    const uint64_t attempts = t.tile->diagnosis().openAttempts;
    EXPECT_LE(t.tile->player()->getBCDataFlag(), 0);

    t.micButton()->click();
    EXPECT_EQ(t.tile->audio().talkbackFlag(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return t.tile->player() && t.tile->player()->getBCDataFlag() > 0 && !t.tile->audio().talkbackWatchdogActive();
    }, kWaitMs)) << "the microphone switches on once video is decoded";
    EXPECT_EQ(t.tile->diagnosis().openAttempts, attempts + 1) << "one reopen with the back channel";
    auto* rtsp = qobject_cast<CRtspPlayer*>(t.tile->player());
    ASSERT_NE(rtsp, nullptr);
    EXPECT_TRUE(rtsp->backChannelReady());
    EXPECT_EQ(t.tile->diagnosis().state, LiveDiagnostics::StateLive);
    // Two seconds of 8 kHz samples reach the server's file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.rawBytes() >= 32000; }, kWaitMs));

    t.micButton()->click();
    EXPECT_EQ(t.tile->audio().talkbackFlag(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return t.tile->diagnosis().openAttempts == attempts + 2 && t.tile->playingFlag() == 1
            && t.tile->diagnosis().state == LiveDiagnostics::StateLive;
    }, kWaitMs));
    EXPECT_LT(t.tile->player()->getBCDataFlag(), 0) << "the new session has no back channel";
    EXPECT_FALSE(qobject_cast<CRtspPlayer*>(t.tile->player())->backChannelReady());

    const std::vector<int16_t> pcm = read_s16_file((t.dir + "/pcmu.raw").toStdString());
    ASSERT_GT(pcm.size(), 16000u);
    EXPECT_NEAR(dominant_hz(pcm, 1, 8000), 1000, 3);
    EXPECT_GT(rms(pcm), 2000);
}

TEST(VideoWidgetTalkback, StreamWithoutBackChannelGoesOnAsVideo)
{
    TalkTile t;
    ASSERT_TRUE(t.start("/Profile_1"));
    QToolTip::hideText();
    t.micButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tile->audio().talkbackFlag() == 0 && t.waitLive(); }, kWaitMs));
    EXPECT_EQ(QToolTip::text(),
        "Camera talkback is unavailable on this stream. Video continues without the microphone.");
    EXPECT_LT(t.tile->player()->getBCDataFlag(), 0);
    EXPECT_FALSE(t.micButton()->isChecked());
}

TEST(VideoWidgetTalkback, RecordingBlocksANewSession)
{
    TalkTile t;
    ASSERT_TRUE(t.start("/backchannel/pcmu"));
    ASSERT_TRUE(t.tile->recording().setLocal(true));
    const uint64_t attempts = t.tile->diagnosis().openAttempts;
    CVideoPlayer* player = t.tile->player();
    t.micButton()->click();
    EXPECT_EQ(t.tips, QStringList({"Stop recording before opening camera talkback."}));
    EXPECT_EQ(t.tile->audio().talkbackFlag(), 0);
    EXPECT_EQ(t.tile->player(), player);
    EXPECT_EQ(t.tile->diagnosis().openAttempts, attempts);
    EXPECT_TRUE(t.tile->recording().setLocal(false));
}

// A watchdog of 1 ms runs out before the new session can decode video: talk-back
// gives up and the same stream reopens without the back channel.
TEST(VideoWidgetTalkback, WatchdogRestoresVideoWithoutTheMicrophone)
{
    TalkTile t;
    ASSERT_TRUE(t.start("/backchannel/pcmu", 1));
    const uint64_t attempts = t.tile->diagnosis().openAttempts;
    QToolTip::hideText();
    t.micButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tile->audio().talkbackFlag() == 0; }, kWaitMs));
    EXPECT_EQ(QToolTip::text(), "Camera talkback is unavailable. Restoring video without the microphone.");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return t.tile->diagnosis().openAttempts >= attempts + 2 && t.tile->playingFlag() == 1
            && t.tile->diagnosis().state == LiveDiagnostics::StateLive;
    }, kWaitMs)) << "video comes back without the microphone";
    EXPECT_LT(t.tile->player()->getBCDataFlag(), 0);
    EXPECT_FALSE(t.tile->audio().talkbackWatchdogActive());
}

// A camera that stops answering (its server SIGSTOPped): the old session's close
// must not hold the reopen, so the watchdog runs out on the new session, talk-back
// gives up, and once the camera answers again video comes back without the
// microphone.
TEST(VideoWidgetTalkback, WatchdogGivesUpOnAStoppedServer)
{
    TalkTile t;
    ASSERT_TRUE(t.start("/backchannel/pcmu", 1500));
    const uint64_t attempts = t.tile->diagnosis().openAttempts;
    ASSERT_TRUE(t.server.signal(SIGSTOP));
    QToolTip::hideText();
    t.micButton()->click();
    EXPECT_EQ(t.tile->audio().talkbackFlag(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tile->audio().talkbackFlag() == 0; }, kWaitMs))
        << "the watchdog did not run out: the reopen waits on the stopped server";
    EXPECT_EQ(QToolTip::text(), "Camera talkback is unavailable. Restoring video without the microphone.");
    EXPECT_GE(t.tile->diagnosis().openAttempts, attempts + 1);
    ASSERT_TRUE(t.server.signal(SIGCONT));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return t.tile->playingFlag() == 1 && t.tile->diagnosis().state == LiveDiagnostics::StateLive;
    }, 3 * kWaitMs)) << "video comes back without the microphone";
    EXPECT_LT(t.tile->player()->getBCDataFlag(), 0);
    EXPECT_FALSE(t.tile->audio().talkbackWatchdogActive());
}

TEST(VideoWidgetTalkback, CaptureDeviceFromTheSettings)
{
    AppTestEnv env;
    FakeAudioBackend mics;
    mics.setDevices({mic("Desk Mic"), mic("USB Mic")});
    audio_backend_install(&mics);
    const struct {
        const char* stored;
        int index;
    } rows[] = {
        {"", 0},               // the first input device
        {"Default device", 0}, // an older release's label: the default device
        {"USB Mic", 1},
        {"Gone Mic", -1},      // opens nothing
    };
    for (const auto& r : rows) {
        saveAudioDevice(QString::fromUtf8(r.stored));
        EXPECT_EQ(TileAudio::talkbackCaptureDevice(), r.index) << r.stored;
    }
    mics.setDevices({});
    saveAudioDevice(QString());
    EXPECT_EQ(TileAudio::talkbackCaptureDevice(), -1) << "no input device";
    audio_backend_install(nullptr);
}

} // namespace
