// A live tile's media-information and stream-details windows against the RTSP test
// server, offscreen: the fields, one window per tile, refresh and its refusal while
// recording, and the stream-details rows over the tile's states.
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/media_info.h"
#include "ui_MediaInfo.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/player/video_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

using vxtest::drainPlayers;

struct LiveTile {
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    std::unique_ptr<VideoWidget> tile;
    LiveTile() { g_pDevData = &store; }
    ~LiveTile()
    {
        tile.reset();
        drainPlayers();
        g_pDevData = nullptr;
    }
    bool start()
    {
        if (!server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}))
            return false;
        saveRecordPath(env.folder("recordings"));
        tile = std::make_unique<VideoWidget>();
        VideoWidget::Timing t;
        t.recordingVolume = [](const QString& folder) {
            LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
            v.freeBytes = 100ll << 30;
            v.totalBytes = 1000ll << 30;
            return v;
        };
        tile->setTiming(t);
        tile->resize(642, 302);
        tile->show();
        const QString uri = QString("rtsp://admin:admin@127.0.0.1:%1/Profile_1").arg(server.port());
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:dialogs-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        tile->setMediaInfo({.address = uri, .account = "admin", .password = "admin", .host = "127.0.0.1",
            .port = server.port(), .stream = s});
        return waitLive();
    }
    bool waitLive()
    {
        return QTest::qWaitFor([&] {
            return tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive
                && tile->player() && tile->player()->getVideoWidth() > 0 && tile->player()->getFrameRate() > 0;
        }, kWaitMs);
    }
};

QString field(QDialog* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no row>");
}

TEST(VideoWidgetDialogs, MediaInformationOfALiveTile)
{
    LiveTile t;
    ASSERT_TRUE(t.start());
    t.tile->slotMediaInfo();
    MediaInfo* info = t.tile->mediaDialogs().mediaInfoDialog();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parent(), t.tile.get());
    EXPECT_TRUE(info->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(info->form()->editVideoCodec->text(), "H264");
    EXPECT_EQ(info->form()->editResolution->text(), "640 x 360");
    EXPECT_FALSE(info->form()->editFrameRate->text().isEmpty());
    EXPECT_EQ(info->form()->editAudioCodec->text(), "N/A");
    EXPECT_EQ(info->form()->editUrl->text(), QString("rtsp://127.0.0.1:%1/Profile_1").arg(t.server.port()))
        << "the address without user information";
    EXPECT_TRUE(info->refreshButton()->isVisible());
    EXPECT_TRUE(info->refreshButton()->isEnabled());

    // Asking again raises the same window.
    t.tile->slotMediaInfo();
    EXPECT_EQ(t.tile->mediaDialogs().mediaInfoDialog(), info);
    EXPECT_EQ(t.tile->findChildren<MediaInfo*>().size(), 1);

    // Refresh reconnects: one new open.
    const uint64_t attempts = t.tile->diagnosis().openAttempts;
    info->refreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tile->diagnosis().openAttempts == attempts + 1; }, kWaitMs));
    ASSERT_TRUE(t.waitLive());

    // While recording: the button is disabled and a refresh only reads again.
    ASSERT_TRUE(t.tile->recording().setLocal(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->refreshButton()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(info->refreshButton()->toolTip(), "Stop recording before refreshing this stream.");
    const uint64_t recordingAttempts = t.tile->diagnosis().openAttempts;
    emit info->refreshRequested();
    QApplication::processEvents();
    EXPECT_EQ(t.tile->diagnosis().openAttempts, recordingAttempts);
    EXPECT_TRUE(t.tile->recording().setLocal(false));

    // Closing deletes it; the guarded pointer follows.
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(t.tile->mediaDialogs().mediaInfoDialog(), nullptr);

    // A closed stream leaves the window with the idle values.
    t.tile->slotMediaInfo();
    info = t.tile->mediaDialogs().mediaInfoDialog();
    t.tile->closeVideo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->form()->editVideoCodec->text() == "N/A"; }, kWaitMs));
    EXPECT_TRUE(info->form()->editUrl->text().isEmpty());
    EXPECT_FALSE(info->refreshButton()->isVisible());
}

TEST(VideoWidgetDialogs, StreamDetails)
{
    LiveTile t;
    ASSERT_TRUE(t.start());
    t.tile->mediaDialogs().showStreamDetails();
    QDialog* details = t.tile->mediaDialogs().streamDetailsDialog();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), "Stream details");
    EXPECT_EQ(details->size(), QSize(475, 300));
    t.tile->mediaDialogs().showStreamDetails();
    EXPECT_EQ(t.tile->mediaDialogs().streamDetailsDialog(), details) << "asking again raises it";

    EXPECT_EQ(field(details, "detailStatus"), "Live");
    EXPECT_EQ(field(details, "detailProtection"), "Video not encrypted");
    EXPECT_EQ(details->findChild<QLabel*>("detailProtection")->styleSheet(), "font-weight: 600; color: #e9b66a;");
    EXPECT_EQ(field(details, "detailTransport"), "RTP/TCP");
    EXPECT_EQ(field(details, "detailChannel"), "<no row>") << "no Channel row for a LAN stream";
    EXPECT_EQ(field(details, "detailIssue"), "None");
    EXPECT_NE(field(details, "detailLastFrame"), "None received");
    EXPECT_TRUE(details->findChild<QLabel*>("detailDetail")->property("subtle").toBool());

    // A closed tile keeps the window with the idle values.
    t.tile->closeVideo();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return field(details, "detailStatus") == "Stopped" && field(details, "detailLastFrame") == "None received";
    }, kWaitMs));
}

// The tile's form paints everything under it black; its dialogs keep the
// application's dialog colour all the same.
TEST(VideoWidgetDialogs, DialogsTakeTheApplicationLook)
{
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet("QDialog { background-color: #19212C; }");
    LiveTile t;
    ASSERT_TRUE(t.start());
    t.tile->mediaDialogs().showStreamDetails();
    t.tile->slotMediaInfo();
    const TileMediaDialogs& dialogs = t.tile->mediaDialogs();
    for (QDialog* dialog : {dialogs.streamDetailsDialog(), static_cast<QDialog*>(dialogs.mediaInfoDialog())}) {
        ASSERT_NE(dialog, nullptr);
        SCOPED_TRACE(dialog->metaObject()->className());
        const QImage grab = dialog->grab().toImage();
        EXPECT_EQ(QColor(grab.pixel(2, grab.height() - 3)), QColor("#19212C"));
    }
    qApp->setStyleSheet(before);
}

// The status and issue rows over the tile's states, on a stream whose server
// refused it and whose reconnect waits ten minutes, so no player event moves them.
TEST(VideoWidgetDialogs, StreamDetailsStatusAndIssueTable)
{
    AppTestEnv env;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(fd); // nothing listens there now
    auto tile = std::make_unique<VideoWidget>();
    VideoWidget::Timing timing;
    timing.reconnectMs = 600000;
    tile->setTiming(timing);
    tile->resize(642, 302);
    tile->show();
    const QString uri = QString("rtsp://127.0.0.1:%1/Profile_1").arg(port);
    OnvifLiveStream s;
    s.uri = uri;
    s.endpointAddress = "urn:uuid:dialogs-test";
    s.hasAlternative = true;
    tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = port, .stream = s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile->reconnectPending(); }, kWaitMs));
    tile->mediaDialogs().showStreamDetails();
    QDialog* details = tile->mediaDialogs().streamDetailsDialog();
    ASSERT_NE(details, nullptr);
    const struct {
        LiveDiagnostics::State state;
        LiveDiagnostics::Issue issue;
        const char* status;
        const char* issueText;
    } rows[] = {
        {LiveDiagnostics::StateConnecting, LiveDiagnostics::IssueConnectFailed, "Connecting",
            "The connection attempt failed."},
        {LiveDiagnostics::StateWaitingForVideo, LiveDiagnostics::IssueNoRecentVideo, "Waiting for video",
            "No recent decoded video was received."},
        {LiveDiagnostics::StateReconnecting, LiveDiagnostics::IssueStreamStopped, "Reconnecting",
            "The stream stopped unexpectedly."},
        {LiveDiagnostics::StateNoVideo, LiveDiagnostics::IssuePlaybackRejected, "No video",
            "The server rejected playback."},
        {LiveDiagnostics::StateAuthenticationRejected, LiveDiagnostics::IssueAuthenticationRejected,
            "Authentication rejected", "The server rejected authentication."},
        {LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssueNoTransportAddress, "Could not play",
            "No stream address matches the selected transport."},
        {LiveDiagnostics::StatePaused, LiveDiagnostics::IssuePlayerFailed, "Paused",
            "The player could not open or start the stream."},
        {LiveDiagnostics::StateLive, LiveDiagnostics::IssueProtectionNotNegotiated, "Live",
            "Required stream protection could not be negotiated."},
    };
    for (const auto& r : rows) {
        tile->setDiagnosticState(r.state, r.issue);
        // The window's own refresh picks the state up.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return field(details, "detailStatus") == QString::fromUtf8(r.status)
                && field(details, "detailIssue") == QString::fromUtf8(r.issueText);
        }, kWaitMs)) << r.status << ": " << field(details, "detailStatus").toStdString() << " / "
                     << field(details, "detailIssue").toStdString();
    }

    // The choice and profile of a stream opened by its address without a profile name.
    EXPECT_EQ(field(details, "detailChoice"), "Not available");
    EXPECT_EQ(field(details, "detailProfile"), "Not available");
    EXPECT_EQ(field(details, "detailLastFrame"), "None received");
    const LiveVideoSecurity::Presentation idle = LiveVideoSecurity::describe(RtspVideoLink());
    EXPECT_EQ(field(details, "detailProtection"), idle.headline);
    EXPECT_EQ(details->findChild<QLabel*>("detailProtection")->styleSheet().isEmpty(), idle.badgeLabel.isEmpty());
    tile.reset();
    drainPlayers();
}

} // namespace
