// The video tile offscreen against the real RTSP test server and the camera
// simulator: a channel goes live with its diagnosis and badge, a rejected login
// halts, a lost server reconnects, the transport fallback walks its candidates,
// pause holds the stream until Play, and channels without a usable candidate never
// create a player. Reconnect intervals come from the tile's injectable timing, so
// nothing waits 5 s.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/live_diagnostics.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player_taps.h"
#include "tests/app/app_test_env.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/ui/players_drain.h"
#include "base/tls_client.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

using vxtest::drainPlayers;

// Fast reconnects; the steady clock is the player's plus an offset the test moves.
// A test that steps exactly to a threshold freezes the base, so real time passing
// between its steps moves nothing.
struct FastTiming {
    std::shared_ptr<std::atomic<int64_t>> offset = std::make_shared<std::atomic<int64_t>>(0);
    std::shared_ptr<std::atomic<int64_t>> frozenBase = std::make_shared<std::atomic<int64_t>>(-1);
    VideoWidget::Timing timing()
    {
        VideoWidget::Timing t;
        t.reconnectMs = 300;
        t.denseSpreadMs = 0;
        auto shift = offset;
        auto frozen = frozenBase;
        t.steadyNowMs = [shift, frozen] {
            const int64_t base = frozen->load();
            return (base >= 0 ? base : static_cast<int64_t>(player_steady_us() / 1000)) + shift->load();
        };
        return t;
    }
    void freeze() { frozenBase->store(static_cast<int64_t>(player_steady_us() / 1000)); }
};

struct TileFixture {
    AppTestEnv env;
    DeviceData store;
    FastTiming clock;
    TileFixture() { g_pDevData = &store; }
    ~TileFixture()
    {
        drainPlayers();
        g_pDevData = nullptr;
    }
    std::unique_ptr<VideoWidget> tile(int w = 642, int h = 302)
    {
        auto t = std::make_unique<VideoWidget>();
        t->setTiming(clock.timing());
        t->resize(w, h);
        t->show();
        QApplication::processEvents();
        return t;
    }
};

bool startServer(PeerProcess& server, const std::string& log, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"--auth", "digest", "--user", "admin", "--password", "admin", "--log", log};
    args.insert(args.end(), extra.begin(), extra.end());
    return server.start("rtsp_server.py", args);
}

int countLines(const std::string& path, const std::string& needle)
{
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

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

// A loopback port that accepts connections and never answers: a player opened on it
// stays connecting for the whole test, so no real event races the injected ones.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(fd_, 8);
        socklen_t len = sizeof(a);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// One picture of url decoded by ffmpeg (an independent decoder) as RGB; null on failure.
QImage ffmpegPicture(const QString& url, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", url, "-frames:v", "1",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(30000))
        return QImage();
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() != width * height * 3)
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, width * 3, QImage::Format_RGB888)
        .copy();
}

int colourDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

using Diag = std::pair<int, int>;

std::vector<Diag> diagnoses(const QSignalSpy& spy)
{
    std::vector<Diag> out;
    for (const QList<QVariant>& args : spy)
        out.push_back({args.at(2).value<LiveDiagnostics::State>(), args.at(3).value<LiveDiagnostics::Issue>()});
    return out;
}

OnvifLiveStream plainStream(const QString& uri, const QString& host, int port)
{
    OnvifLiveStream s;
    s.uri = uri;
    s.endpointAddress = "urn:uuid:tile-test";
    s.videoSourceToken = "VS_1";
    s.profileToken = "Profile_1";
    (void)host;
    (void)port;
    return s;
}

} // namespace

TEST(VideoWidget, SelectedTileKeepsItsColour)
{
    TileFixture f;
    auto t = f.tile(200, 150);
    QImage grab = t->grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(0, 0)), QColor(62, 68, 74));
    t->setSelected(true);
    grab = t->grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(0, 0)), QColor(170, 85, 255));
    EXPECT_EQ(QColor(grab.pixel(199, 149)), QColor(170, 85, 255));
    QSignalSpy selecting(t.get(), &VideoWidget::widgetSelecting);
    QTest::mouseClick(t.get(), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(selecting.count(), 0);
}

TEST(VideoWidget, NoCandidateCreatesNoPlayer)
{
    struct Case {
        const char* name;
        LiveTransportMode mode;
        bool srtp;
        QString uri;
        bool shared;
        const char* tip;
    };
    const std::vector<Case> cases = {
        {"rtsp mode, rtsps address", LiveTransportRtsp, false, "rtsps://127.0.0.1:9/Profile_1", false,
            "The camera did not offer the selected stream transport."},
        {"srtp with rtsp only", LiveTransportAutomatic, true, "rtsp://127.0.0.1:9/Profile_1", false,
            "SRTP requires an RTSPS or HTTPS stream address. Check the camera settings or use Play stream URL."},
        {"shared without routes", LiveTransportAutomatic, false, "rtsp://127.0.0.1:9/Profile_1", true,
            "The camera did not offer a distinct stream address for this channel and transport."},
    };
    for (const Case& c : cases) {
        TileFixture f;
        saveLiveTransportMode(c.mode);
        saveRequireVextoraSrtp(c.srtp ? 1 : 0);
        auto t = f.tile();
        QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
        OnvifLiveStream s = plainStream(c.uri, "127.0.0.1", 9);
        s.sharedUri = c.shared;
        t->setMediaInfo({.address = c.uri, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 9,
            .stream = s});
        EXPECT_EQ(t->player(), nullptr) << c.name;
        EXPECT_EQ(t->surface()->tips(), QString::fromUtf8(c.tip)) << c.name;
        EXPECT_EQ(diagnoses(diag), (std::vector<Diag> {{7, 7}})) << c.name;
    }
}

TEST(VideoWidget, P2PAddressWithoutAgentWaitsForOne)
{
    TileFixture f;
    auto t = f.tile();
    t->setMediaInfo({.address = "rtsp://p2p://agent-1/stream", .host = "p2p://agent-1"});
    EXPECT_EQ(t->player(), nullptr);
    EXPECT_EQ(t->surface()->tips(), "Connecting to the remote device…");
    EXPECT_TRUE(t->reconnectPending());
    t->closeVideo();
    t->closeVideo();
    EXPECT_TRUE(t->source().address.isEmpty());
}

TEST(VideoWidget, ChannelGoesLiveAndSwitchesStream)
{
    TileFixture f;
    PeerProcess server;
    const std::string log = f.env.root().toStdString() + "/rtsp.jsonl";
    ASSERT_TRUE(startServer(server, log));
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin",
        {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"}));
    ONVIF_DEVICE_EX* device = addSimDevice(f.store, sim);
    ASSERT_NE(device, nullptr);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");

    auto t = f.tile();
    QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
    ASSERT_TRUE(t->setOnvifLiveChannel(device, QString(), StreamKind::Main));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    ASSERT_FALSE(diag.isEmpty());
    EXPECT_EQ(diagnoses(diag).front(), Diag(1, 0));
    EXPECT_EQ(diagnoses(diag).back(), Diag(3, 0));
    const QString key = t->workspaceChannel().key();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(diag.back().at(0).toString(), LiveDiagnostics::cameraKey(key));
    EXPECT_TRUE(diag.back().at(1).toBool());

    auto* lock = t->surface()->findChild<VideoEncryptionBadge*>("videoEncryptionBadge");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->label, "RTP");
    EXPECT_EQ(lock->accessibleName(),
        QString::fromUtf8("Video not encrypted — This video connection does not provide confirmed encryption."));
    EXPECT_EQ(t->diagnosticTransportText(), QString::fromUtf8("RTSP · RTP/TCP"));

    // A grab of the bars between black pillars (640 × 360 into a 640 × 300 surface).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t->surface()->frameImage().isNull(); }, kWaitMs));
    QApplication::processEvents();
    const QImage grab = t->surface()->grab().toImage();
    grab.save(QString::fromStdString(f.env.root().toStdString() + "/tile.png"));
    EXPECT_EQ(grab.size(), QSize(640, 300));
    EXPECT_EQ(QColor(grab.pixel(10, 150)), QColor(Qt::black));
    EXPECT_EQ(QColor(grab.pixel(630, 150)), QColor(Qt::black));
    // The picture lies at 53..585 (533 × 300); its bars match ffmpeg's decode of the stream.
    const QImage reference = ffmpegPicture(
        QString("rtsp://admin:admin@127.0.0.1:%1/Profile_1").arg(server.port()), 640, 360);
    ASSERT_FALSE(reference.isNull());
    QSet<QRgb> colours;
    for (int bar = 0; bar < 7; ++bar) {
        const int sx = bar * 640 / 7 + 640 / 14;
        const int gx = 53 + sx * 533 / 640;
        colours.insert(grab.pixel(gx, 150) & 0xf0f0f0);
        EXPECT_LE(colourDistance(grab.pixel(gx, 150), reference.pixel(sx, 180)), 24) << "bar " << bar;
    }
    EXPECT_GE(colours.size(), 5); // the bars, not one flat colour

    // A stale clock: no recent frame gives "No video", a fresh one "live" again.
    f.clock.offset->store(20000);
    t->updateDecodedVideoStatus();
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StateNoVideo);
    EXPECT_EQ(t->diagnosis().issue, LiveDiagnostics::IssueNoRecentVideo);
    f.clock.offset->store(0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        t->updateDecodedVideoStatus();
        return t->diagnosis().state == LiveDiagnostics::StateLive;
    }, kWaitMs));

    // The same data again keeps the player.
    CVideoPlayer* player = t->player();
    ASSERT_TRUE(t->setOnvifLiveChannel(device, QString(), StreamKind::Main));
    EXPECT_EQ(t->player(), player);

    // main -> sub -> main
    t->slotSwitchStream();
    EXPECT_EQ(t->source().shown.kind, StreamKind::Sub);
    EXPECT_TRUE(t->source().address.endsWith("Profile_2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    t->slotSwitchStream();
    EXPECT_EQ(t->source().shown.kind, StreamKind::Main);
    EXPECT_TRUE(t->source().address.endsWith("Profile_1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->playingFlag() == 1; }, kWaitMs));

    // Close, then open at once: the open waits for the old player's destruction and runs once.
    t->closeVideo();
    ASSERT_TRUE(t->openState().deferredOpen);
    EXPECT_TRUE(t->surface()->frameImage().isNull());
    const uint64_t before = t->diagnosis().openAttempts;
    ASSERT_TRUE(t->setOnvifLiveChannel(device, QString(), StreamKind::Main));
    EXPECT_EQ(t->player(), nullptr);
    EXPECT_EQ(t->surface()->tips(), QString::fromUtf8("Preparing the video stream…"));
    drainPlayers();
    EXPECT_FALSE(t->openState().deferredOpen);
    EXPECT_NE(t->player(), nullptr);
    EXPECT_EQ(t->diagnosis().openAttempts, before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    t.reset();
}

TEST(VideoWidget, RejectedLoginHalts)
{
    TileFixture f;
    PeerProcess server;
    const std::string log = f.env.root().toStdString() + "/rtsp.jsonl";
    ASSERT_TRUE(startServer(server, log));
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(server.port());

    auto t = f.tile();
    QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
    t->setMediaInfo({.address = url, .account = "admin", .password = "wrong", .host = "127.0.0.1",
        .port = server.port(), .stream = plainStream(url, "127.0.0.1", server.port())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->stream().halted(); }, kWaitMs));
    EXPECT_EQ(diagnoses(diag).back(), Diag(6, 3));
    EXPECT_EQ(t->surface()->tips(), "The video stream rejected the login. Double-click the camera to try again.");
    EXPECT_FALSE(t->reconnectPending());
    const int connections = countLines(log, "\"connection\"");
    QTest::qWait(1000); // three reconnect intervals: none may start
    EXPECT_EQ(countLines(log, "\"connection\""), connections);

    auto replay = f.tile();
    replay->setMediaInfo({.address = url, .account = "admin", .password = "wrong", .host = "127.0.0.1",
        .port = server.port(), .replay = 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay->stream().halted(); }, kWaitMs));
    EXPECT_EQ(replay->surface()->tips(), "Authenticate failed");
}

TEST(VideoWidget, LostServerReconnects)
{
    TileFixture f;
    PeerProcess server;
    const std::string log = f.env.root().toStdString() + "/rtsp.jsonl";
    ASSERT_TRUE(startServer(server, log));
    const int port = server.port();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_2").arg(port);

    auto t = f.tile();
    QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
    QSignalSpy reconnected(t.get(), &VideoWidget::lanStreamReconnected);
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = port,
        .stream = plainStream(url, "127.0.0.1", port)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));

    EXPECT_FALSE(t->diagnosis().connectRoundFailed);

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->surface()->tips() == "Connect failed"; }, kWaitMs));
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StateReconnecting);
    // The refused round is recorded for a one-shot probe; the tile still retries.
    EXPECT_TRUE(t->diagnosis().connectRoundFailed);
    EXPECT_TRUE(t->reconnectPending() || t->player() != nullptr);
    bool sawLost = false;
    for (const Diag& d : diagnoses(diag))
        sawLost = sawLost || d == Diag(4, 6) || d == Diag(4, 2);
    EXPECT_TRUE(sawLost);
    EXPECT_EQ(reconnected.count(), 0);

    ASSERT_TRUE(startServer(server, log, {"--port", std::to_string(port)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    EXPECT_FALSE(t->diagnosis().connectRoundFailed) << "video clears the refused round";
    EXPECT_EQ(reconnected.count(), 1);
    EXPECT_EQ(reconnected.front().at(0).value<LiveWorkspace::Channel>().key(), t->workspaceChannel().key());
}

// Pause holds the stream until Play. The held session falls silent and the player
// says so (after 1 s here); a minute on the injected clock brings no reconnect and
// no new session on the server. Play resumes the same session with pictures at
// once, and the toolbar's button follows each state. A session that ends while held
// waits for Play, which opens the stream anew.
TEST(VideoWidget, PauseHoldsUntilPlay)
{
    TileFixture f;
    PeerProcess server;
    const std::string log = f.env.root().toStdString() + "/rtsp.jsonl";
    ASSERT_TRUE(startServer(server, log));
    const int port = server.port();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_2").arg(port);

    auto t = f.tile();
    VideoWidget::Timing timing = f.clock.timing();
    timing.noDataSeconds = 1;
    t->setTiming(timing);
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = port,
        .stream = plainStream(url, "127.0.0.1", port)});
    auto live = [&] { return t->diagnosis().state == LiveDiagnostics::StateLive; };
    ASSERT_TRUE(QTest::qWaitFor(live, kWaitMs));
    t->ensureFloatWidget();
    QPushButton* button = t->floatWidget()->form()->btnPause;
    EXPECT_EQ(button->toolTip(), "Pause");

    // The player's events as the tile saw them: queued after the tile's own handler.
    CVideoPlayer* player = t->player();
    std::vector<int> events;
    QObject::connect(player, &CVideoPlayer::notify, t.get(), [&events](int code) { events.push_back(code); },
        Qt::QueuedConnection);
    auto saw = [&events](int code) { return std::find(events.begin(), events.end(), code) != events.end(); };
    const uint64_t attempts = t->diagnosis().openAttempts;

    button->click();
    ASSERT_TRUE(t->isPaused());
    EXPECT_EQ(button->toolTip(), "Play");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(7); }, kWaitMs)); // no data while held
    f.clock.freeze();
    for (int64_t ms = 0; ms <= 60000; ms += 1000) {
        f.clock.offset->store(ms);
        t->slotProgress();
    }
    EXPECT_TRUE(t->isPaused());
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StatePaused);
    EXPECT_FALSE(t->reconnectPending());
    EXPECT_EQ(t->player(), player);
    EXPECT_EQ(t->diagnosis().openAttempts, attempts);
    EXPECT_EQ(t->surface()->tips(), QString());
    EXPECT_EQ(button->toolTip(), "Play");
    EXPECT_EQ(countLines(log, "\"session\""), 1);

    // Play: the same session sends pictures again within 2 s.
    f.clock.offset->store(0);
    f.clock.frozenBase->store(-1);
    const uint64_t decoded = player->decodedFrames();
    button->click();
    EXPECT_FALSE(t->isPaused());
    EXPECT_EQ(button->toolTip(), "Pause");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->decodedFrames() >= decoded + 3; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor(live, kWaitMs));
    EXPECT_EQ(t->player(), player);
    EXPECT_EQ(t->diagnosis().openAttempts, attempts);
    EXPECT_EQ(countLines(log, "\"session\""), 1);

    // The server goes away while held: the tile keeps holding; Play opens anew.
    button->click();
    ASSERT_TRUE(t->isPaused());
    events.clear();
    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(0) || saw(2); }, kWaitMs));
    EXPECT_TRUE(t->isPaused());
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StatePaused);
    EXPECT_FALSE(t->reconnectPending());
    EXPECT_EQ(t->diagnosis().openAttempts, attempts);
    EXPECT_EQ(button->toolTip(), "Play");
    ASSERT_TRUE(startServer(server, log, {"--port", std::to_string(port)}));
    button->click();
    EXPECT_FALSE(t->isPaused());
    EXPECT_EQ(button->toolTip(), "Pause");
    ASSERT_TRUE(QTest::qWaitFor(live, kWaitMs));
    EXPECT_EQ(t->diagnosis().openAttempts, attempts + 1);
    EXPECT_EQ(countLines(log, "\"session\""), 2);
    EXPECT_EQ(button->toolTip(), "Pause");
}

TEST(VideoWidget, FallbackWalksTheCandidates)
{
    TileFixture f;
    saveLiveTransportMode(LiveTransportAutomatic);
    const int closed = closedPort();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(closed);
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    snprintf(record.onvif_device.binfo.XAddr.host, sizeof(record.onvif_device.binfo.XAddr.host), "127.0.0.1");
    record.onvif_device.binfo.XAddr.port = 8000;
    snprintf(record.onvif_device.binfo.EndpointReference, sizeof(record.onvif_device.binfo.EndpointReference),
        "urn:uuid:tile-test");
    const QStringList routes = {QString("rtsps://127.0.0.1:%1/a").arg(closed),
        QString("rtsps://127.0.0.1:%1/b").arg(closed), QString("https://127.0.0.1:%1/c").arg(closed)};
    f.store.setLiveRoutes(&record, {}, {{"Profile_1", routes}});

    auto t = f.tile();
    QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 8000,
        .stream = plainStream(url, "127.0.0.1", 8000)});
    EXPECT_EQ(t->stream().candidates(), routes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->surface()->tips() == "Connect failed"; }, kWaitMs));
    EXPECT_EQ(t->stream().index(), 2);
    EXPECT_EQ(t->diagnosis().state, LiveDiagnostics::StateReconnecting);
    EXPECT_EQ(t->diagnosis().issue, LiveDiagnostics::IssueConnectFailed);
    EXPECT_TRUE(t->reconnectPending());
    EXPECT_TRUE(t->diagnosis().connectRoundFailed) << "every candidate refused";
    EXPECT_EQ(t->reconnectIntervalMs(), 300);
    EXPECT_GE(t->diagnosis().openAttempts, 3u);
    f.store.setLiveRoutes(&record, {}, {});
}

// The same walk where the last candidate, an HTTPS tunnel, reaches a TLS server: it plays
// encrypted and the badge says so.
TEST(VideoWidget, FallbackPlaysTheSecureCandidate)
{
    TileFixture f;
    tls_set_pin_folder(nullptr);
    TestCert cert;
    ASSERT_TRUE(make_test_cert(f.env.root().toStdString(), "tile", "127.0.0.1", "IP:127.0.0.1", &cert));
    PeerProcess server;
    ASSERT_TRUE(startServer(server, f.env.root().toStdString() + "/rtsp.jsonl",
        {"--tls-cert", cert.cert_path, "--tls-key", cert.key_path}));
    saveLiveTransportMode(LiveTransportAutomatic);
    const int closed = closedPort();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(closed);
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    snprintf(record.onvif_device.binfo.XAddr.host, sizeof(record.onvif_device.binfo.XAddr.host), "127.0.0.1");
    record.onvif_device.binfo.XAddr.port = 8000;
    snprintf(record.onvif_device.binfo.EndpointReference, sizeof(record.onvif_device.binfo.EndpointReference),
        "urn:uuid:tile-test");
    f.store.setLiveRoutes(&record, {},
        {{"Profile_1", {QString("rtsps://127.0.0.1:%1/a").arg(closed), QString("rtsps://127.0.0.1:%1/b").arg(closed),
                           QString("https://127.0.0.1:%1/Profile_1").arg(server.port())}}});

    auto t = f.tile();
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 8000,
        .stream = plainStream(url, "127.0.0.1", 8000)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    EXPECT_EQ(t->stream().index(), 2);
    EXPECT_EQ(t->diagnosis().link.transport, 6);
    EXPECT_EQ(t->diagnosis().link.protection, 1);
    auto* lock = t->surface()->findChild<VideoEncryptionBadge*>("videoEncryptionBadge");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->label, "HTTPS");
    EXPECT_TRUE(lock->protectedVideo);
    EXPECT_EQ(lock->accessibleName(), QString::fromUtf8("Video encrypted · TLS — The video is encrypted in transit."));
    t.reset();
    f.store.setLiveRoutes(&record, {}, {});
}

// A device that remembers 127.0.0.1 and ::1 with IPv6 chosen for live video plays the
// camera's IPv4 stream address from the server on ::1.
TEST(VideoWidget, LanAddressRewrite)
{
    TileFixture f;
    saveLiveTransportMode(LiveTransportAutomatic);
    PeerProcess server;
    ASSERT_TRUE(startServer(server, f.env.root().toStdString() + "/rtsp.jsonl", {"--address", "::1"}));
    ONVIF_DEVICE_EX blank;
    memset(&blank, 0, sizeof(blank));
    blank.flag = 1;
    ONVIF_DEVICE_EX* device = f.store.addDevice(&blank);
    ASSERT_NE(device, nullptr);
    onvif_XAddr v4 {}, v6 {};
    v4.port = v6.port = 8000;
    snprintf(v4.host, sizeof(v4.host), "127.0.0.1");
    snprintf(v6.host, sizeof(v6.host), "::1");
    ASSERT_TRUE(f.store.rememberLanAddress(device, v4));
    ASSERT_TRUE(f.store.rememberLanAddress(device, v6));
    ASSERT_TRUE(f.store.setLanLiveFamily(device, 6));

    const QString url = QString("rtsp://127.0.0.1:%1/Profile_2").arg(server.port());
    auto t = f.tile();
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 8000,
        .stream = plainStream(url, "127.0.0.1", 8000), .device = device});
    EXPECT_EQ(t->stream().candidates(), QStringList {QString("rtsp://[::1]:%1/Profile_2").arg(server.port())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
}

// The diagnosis of a stream that reported playing but decodes nothing, under the
// injected clock: waiting, then no video once 10000 ms passed, and a no-signal event
// keeps it there; setDiagnosticState(3, 0) keeps the recorded issue but reports 0.
TEST(VideoWidget, DiagnosticTransitions)
{
    TileFixture f;
    SilentListener silent;
    const int closed = silent.port();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(closed);
    auto t = f.tile();
    QSignalSpy diag(t.get(), &VideoWidget::liveDiagnosticChanged);
    t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 8000,
        .stream = plainStream(url, "127.0.0.1", 8000)});
    ASSERT_NE(t->player(), nullptr);
    struct Step {
        int64_t clockMs; // offset of the injected clock
        int event;       // player event, or -1 for a progress check only
        Diag expected;
    };
    const std::vector<Step> steps = {
        {0, 3, {2, 0}},     // playing, no frame yet: waiting for video
        {9999, -1, {2, 0}}, // still under the threshold
        {10000, -1, {5, 1}},
        {10000, 5, {5, 1}},  // data resumed without a frame stays "no video"
        {20000, 4, {5, 1}},  // no signal
        {20000, 2, {4, 2}},  // connect failed
    };
    f.clock.freeze();
    for (const Step& step : steps) {
        f.clock.offset->store(step.clockMs);
        if (step.event >= 0)
            t->slotPlayerNotify(step.event);
        else
            t->updateDecodedVideoStatus();
        EXPECT_EQ(Diag(t->diagnosis().state, t->diagnosis().issue), step.expected)
            << "at " << step.clockMs << " event " << step.event;
    }
    diag.clear();
    t->setDiagnosticState(LiveDiagnostics::StateLive, LiveDiagnostics::IssueNone);
    EXPECT_EQ(t->diagnosis().issue, LiveDiagnostics::IssueConnectFailed);
    ASSERT_EQ(diag.count(), 1);
    EXPECT_EQ(diagnoses(diag).front(), Diag(3, 0));
    t->setDiagnosticState(LiveDiagnostics::StateLive, LiveDiagnostics::IssueNone);
    EXPECT_EQ(diag.count(), 1);
    t->closeVideo();
    EXPECT_EQ(Diag(t->diagnosis().state, t->diagnosis().issue), Diag(0, 0));
}

TEST(VideoWidget, EventsNeverSentByThePeers)
{
    TileFixture f;
    SilentListener silent;
    const int closed = silent.port();
    const QString url = QString("rtsp://127.0.0.1:%1/Profile_1").arg(closed);
    struct Case {
        int code;
        Diag diag;
        const char* tip;
        bool halted;
    };
    const std::vector<Case> cases = {
        {4, {5, 1}, "NO Signal", false},
        {7, {5, 1}, "NO Data", false},
        {8, {7, 4}, "SRTP could not be negotiated for this stream.", true},
        {9, {7, 5}, "The camera rejected playback. Check the stream address and transport settings.", true},
    };
    for (const Case& c : cases) {
        auto t = f.tile();
        t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1", .port = 8000,
            .stream = plainStream(url, "127.0.0.1", 8000)});
        ASSERT_NE(t->player(), nullptr);
        t->slotPlayerNotify(c.code);
        EXPECT_EQ(t->diagnosis().state, c.diag.first) << c.code;
        EXPECT_EQ(t->diagnosis().issue, c.diag.second) << c.code;
        EXPECT_EQ(t->surface()->tips(), QString::fromUtf8(c.tip)) << c.code;
        EXPECT_EQ(t->stream().halted(), c.halted) << c.code;
        EXPECT_EQ(t->reconnectPending(), !c.halted) << c.code;
    }
}
