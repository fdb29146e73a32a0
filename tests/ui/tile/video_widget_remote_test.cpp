// A tile playing a camera behind a remote agent, offscreen, against the node agent
// behind the signalling stand-in and the GStreamer RTSP server on loopback: the
// picture matches FFmpeg's decode of the mount, a second tile is told the stream is
// already open, a control link that is not ready is retried eight times, a stream
// without pictures is reported after the first-frame deadline of the tile's own
// clock, the first picture ends the wait at once (no progress tick needed) with
// every step of the open traced, and an agent that goes away while the tile records
// ends the segment, and the tile records again once a new agent answers.
// The session's header comes before Qt's: Qt defines "emit", a member's name there.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/stream/p2p_stream_table.h"

#include "ui/tile/tile_analytics.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_widget.h"

#include "ui/tile/video_sub_widget.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player_taps.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/stream/p2p_open_trace.h"
#include "p2p/stream/p2p_player_route.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/ui/players_drain.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace {

constexpr const char* kAgent = "AGENT1";
constexpr const char* kCode = "123456";
constexpr const char* kCamera = "5d1e7c0a-1111-4222-8333-444455556666";
// Real time allowed for peers to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 90000;
// The RTSP test server's moving-ball mount.
constexpr int kStreamWidth = 320;
constexpr int kStreamHeight = 240;

// Video packets FFmpeg reads from a recorded file: a segment closed cleanly has them
// all in its index.
int recordedPackets(const QString& file)
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-count_packets"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    probe.waitForFinished(kPeerWaitMs);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
}

// The first pictures FFmpeg decodes from mount, as RGB24 (each session of the server
// starts the ball afresh; a loaded machine may show one seconds into the session).
std::vector<QByteArray> ffmpegPictures(const std::string& mount, int count)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
            QStringLiteral("tcp"), QStringLiteral("-i"), QString::fromStdString(mount), QStringLiteral("-frames:v"),
            QString::number(count), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"), QStringLiteral("-")});
    ffmpeg.waitForFinished(kPeerWaitMs);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const int size = kStreamWidth * kStreamHeight * 3;
    std::vector<QByteArray> pictures;
    for (int at = 0; at + size <= bytes.size(); at += size)
        pictures.push_back(bytes.mid(at, size));
    return pictures;
}

// Bright pixels both pictures share, of those bright in either.
double brightOverlap(const QImage& image, const QByteArray& rgb24)
{
    int both = 0;
    int either = 0;
    for (int y = 0; y < kStreamHeight; y++) {
        for (int x = 0; x < kStreamWidth; x++) {
            const QRgb p = image.pixel(x, y);
            const auto* q = reinterpret_cast<const uint8_t*>(rgb24.constData()) + (y * kStreamWidth + x) * 3;
            const bool a = qRed(p) + qGreen(p) + qBlue(p) > 3 * 128;
            const bool b = q[0] + q[1] + q[2] > 3 * 128;
            both += a && b;
            either += a || b;
        }
    }
    return either == 0 ? 0.0 : double(both) / either;
}

QString remoteAddress(const char* path)
{
    return QStringLiteral("rtsp://p2p://%1/%2").arg(QLatin1String(kCamera), QLatin1String(path));
}

QString remoteHost()
{
    return QStringLiteral("p2p://") + QLatin1String(kCamera);
}

// The tile's steady clock, moved only by the test.
struct ManualTileClock {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(5000000);
    void advance(int64_t ms) { now->fetch_add(ms); }
};

// A registry that names one session for the camera, whatever the session's state:
// the tile then meets a control link that is not ready.
class OneSessionRegistry : public P2PRegistry {
public:
    explicit OneSessionRegistry(std::shared_ptr<P2PRtcPeer> peer) : peer_(std::move(peer)) {}
    int listDevices(p2p_device_info*, int) override { return 0; }
    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        return uuid == kCamera ? peer_ : nullptr;
    }

private:
    std::shared_ptr<P2PRtcPeer> peer_;
};

class RemoteTile : public testing::Test {
protected:
    void SetUp() override
    {
        g_pDevData = &store_;
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        p2p_install_remote_access();
    }
    void TearDown() override
    {
        for (auto& t : tiles_)
            t->closeVideo();
        tiles_.clear();
        vxtest::drainPlayers();
        stopSession();
        agent_.stop();
        signal_.stop();
        rtsp_.stop();
        p2p_register_registry(nullptr);
        p2p_stream_unregister_player_bridge();
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        g_pDevData = nullptr;
    }

    VideoWidget* tile(const VideoWidget::Timing& timing)
    {
        auto t = std::make_unique<VideoWidget>();
        t->setTiming(timing);
        t->resize(kStreamWidth, kStreamHeight);
        t->show();
        QApplication::processEvents();
        tiles_.push_back(std::move(t));
        return tiles_.back().get();
    }

    VideoWidget::Timing timing(int progressMs = 200)
    {
        VideoWidget::Timing t;
        t.progressMs = progressMs;
        auto now = clock_.now;
        t.steadyNowMs = [now] { return now->load(); };
        return t;
    }

    std::string signalUrl() const { return "ws://127.0.0.1:" + std::to_string(signal_.port()) + "/"; }
    std::string rtspBase() const { return "rtsp://127.0.0.1:" + std::to_string(rtsp_.port()); }

    bool startAgent()
    {
        const std::string devices = dir_.file("devices.json");
        std::ofstream(devices) << "[{\"uuid\":\"" << kCamera
                               << "\",\"name\":\"Remote Lobby\",\"ip\":\"127.0.0.1\",\"port\":1,"
                                  "\"xaddr\":\"http://127.0.0.1:1/onvif/device_service\","
                                  "\"profiles\":[{\"uri\":\"rtsp://p2p://"
                               << kCamera << "/h264\",\"name\":\"main\",\"token\":\"Profile_1\"}]}]";
        return agent_.start("p2p/agent.mjs", {"--loopback", "--signal", signalUrl(), "--id", kAgent, "--rtsp-base",
                                              rtspBase(), "--devices", devices});
    }

    void startSession()
    {
        P2PSessionConfig config;
        config.signalServer = signalUrl();
        config.ice.loopback_only = true;
        config.replyWaitMs = 2000;
        peer_ = std::make_shared<P2PRtcPeer>(kAgent, kCode, config);
        peer_->startSupervised();
    }

    // The RTSP server, signalling, the agent and a session that listed the camera.
    void connect()
    {
        ASSERT_TRUE(rtsp_.start("rtsp_server.py"));
        ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
        ASSERT_TRUE(startAgent());
        startSession();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p2p_get_peer_for_uuid(kCamera) != nullptr; }, kPeerWaitMs))
            << "state " << peer_->overallSessionState();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer_->overallSessionState() == P2PSessionConnected; }, kPeerWaitMs));
    }

    void stopSession()
    {
        if (!peer_)
            return;
        peer_->supervisor()->clearTasks();
        peer_->stopP2PSession();
        peer_.reset();
        RtcRuntime::shutdown();
    }

    static bool decoding(VideoWidget* t)
    {
        return t->remotePlayback().active() && t->player() && t->player()->lastFrameTimeMs() > 0;
    }

    // A player other than first decodes. first is watched, not kept as an address: the
    // new player may be allocated where the freed one was.
    static bool decodingAnew(VideoWidget* t, const QPointer<CVideoPlayer>& first)
    {
        return decoding(t) && t->player() != first.data();
    }

    // The last log lines of the remote path, for a failure's message.
    std::string remoteLog() const
    {
        QStringList lines;
        for (const QString& line : env_.logLines())
            if (line.contains(QLatin1String("P2P")) || line.contains(QLatin1String("RtspPlayer")))
                lines.append(line);
        return lines.mid(std::max(0, int(lines.size()) - 40)).join(QLatin1Char('\n')).toStdString();
    }

    int logCount(const QString& needle) const
    {
        int n = 0;
        for (const QString& line : env_.logLines())
            n += line.contains(needle);
        return n;
    }

    vxtest::AppTestEnv env_;
    DeviceData store_;
    ManualTileClock clock_;
    vxtest::TempDir dir_;
    vxtest::PeerProcess rtsp_;
    vxtest::PeerProcess signal_;
    vxtest::PeerProcess agent_;
    std::shared_ptr<P2PRtcPeer> peer_;
    std::vector<std::unique_ptr<VideoWidget>> tiles_;
};

const QString kConnecting = QStringLiteral("Connecting to the remote device…");
const QString kNotReady = QStringLiteral("P2P connection not ready. Check Vextora Connect and reopen the device.");
const QString kReconnecting = QStringLiteral("Reconnecting to the remote device…");
const QString kWaiting = QStringLiteral("Waiting for P2P video...");

// Each retry re-runs the whole open (the reconnect timer's slot, run here at once):
// eight retries 1000 ms apart, then the tile gives up with one WARN line.
TEST_F(RemoteTile, ControlLinkNotReadyIsRetriedEightTimes)
{
    ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
    struct Case {
        const char* name;
        QString address;
        QString host;
        bool sessionWithoutAgent;
    };
    const Case cases[] = {
        {"no session lists the camera", remoteAddress("h264"), QStringLiteral("p2p://nobody"), false},
        {"the session has no agent yet", remoteAddress("h264"), remoteHost(), true},
        // One path segment does not parse: the address is polled, then no session.
        {"one path segment", QStringLiteral("rtsp://p2p://cam1/stream"), QStringLiteral("127.0.0.1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sessionWithoutAgent) {
            startSession();
            p2p_register_registry(std::make_shared<OneSessionRegistry>(peer_));
        }
        VideoWidget::Timing t = timing();
        t.remoteAddressPollMs = 1;
        VideoWidget* v = tile(t);
        const int warnsBefore = logCount(QStringLiteral("Control channel not ready for remote playback"));
        v->setMediaInfo({.address = c.address, .host = c.host});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !v->remotePlayback().addressPolling(); }, kPeerWaitMs));
        for (int retry = 1; retry <= 8; retry++) {
            SCOPED_TRACE(retry);
            EXPECT_EQ(v->surface()->tips(), kConnecting);
            ASSERT_TRUE(v->reconnectPending());
            EXPECT_EQ(v->reconnectIntervalMs(), 1000);
            EXPECT_EQ(v->remotePlayback().retryCount(), retry);
            EXPECT_EQ(v->player(), nullptr);
            v->slotReconn();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !v->remotePlayback().addressPolling(); }, kPeerWaitMs));
        }
        EXPECT_EQ(v->surface()->tips(), kNotReady);
        EXPECT_FALSE(v->reconnectPending());
        EXPECT_EQ(v->remotePlayback().attachRequests(), 0);
        EXPECT_EQ(logCount(QStringLiteral("Control channel not ready for remote playback")), warnsBefore + 1);
        // A new open request starts the count again.
        v->closeVideo();
        EXPECT_EQ(v->remotePlayback().retryCount(), 0);
        stopSession();
        p2p_registry_install();
    }
}

// The tile plays the stream the agent sends; a second tile asking for the same
// stream is told it is open already and does not retry.
TEST_F(RemoteTile, PlaysTheAgentsStreamAndRefusesASecondOpen)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    VideoWidget* v = tile(timing());
    v->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    ASSERT_TRUE(v->remotePlayback().active());
    EXPECT_EQ(v->surface()->tips(), kWaiting);
    EXPECT_EQ(v->remotePlayback().firstFrameDeadlineMs(), clock_.now->load() + 12000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding(v); }, kPeerWaitMs)) << remoteLog();
    // The next tick sees the first frame: the deadline is met and the tip goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->remotePlayback().firstFrameDeadlineMs() == 0; }, kPeerWaitMs));
    EXPECT_TRUE(v->surface()->tips().isEmpty());

    // What the tile shows is the mount's picture.
    auto* rtsp = qobject_cast<CRtspPlayer*>(v->player());
    ASSERT_NE(rtsp, nullptr);
    // A few pictures later, so the surface holds one.
    const long long first = rtsp->lastFrameTimeMs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtsp->lastFrameTimeMs() > first + 200; }, kPeerWaitMs));
    QApplication::processEvents();
    const QImage grabbed = v->surface()->grab().toImage().scaled(kStreamWidth, kStreamHeight,
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const std::vector<QByteArray> reference = ffmpegPictures(rtspBase() + "/h264", 120);
    ASSERT_FALSE(reference.empty());
    double best = 0;
    for (const QByteArray& picture : reference)
        best = std::max(best, brightOverlap(grabbed, picture));
    EXPECT_GE(best, 0.85);

    VideoWidget* second = tile(timing());
    second->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    EXPECT_EQ(second->surface()->tips(), QStringLiteral("This P2P stream is already open."));
    EXPECT_EQ(second->player(), nullptr);
    EXPECT_FALSE(second->reconnectPending());
    EXPECT_FALSE(second->remotePlayback().retryControl());
    EXPECT_EQ(second->remotePlayback().attachRequests(), 1);
    EXPECT_TRUE(decoding(v));

    // Closing the tile releases the stream on the agent: the second tile may open it.
    const int closes = peer_->streams().counters().closeStreamsSent.load();
    v->closeVideo();
    EXPECT_EQ(peer_->streams().counters().closeStreamsSent.load(), closes + 1);
    second->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    second->closeVideo();
    second->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    EXPECT_TRUE(second->remotePlayback().active());
}

// The first picture ends the wait as it comes: its tip does not stay over the
// picture until a progress tick (none runs here), and the open's trace holds every
// step from the request to the paint, in order.
TEST_F(RemoteTile, TheFirstPictureEndsTheWaitWithoutATick)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // Ticks only when the test runs them.
    VideoWidget* v = tile(timing(3600000));
    const QString address = remoteAddress("h264");
    v->setMediaInfo({.address = address, .host = remoteHost()});
    ASSERT_TRUE(v->remotePlayback().active());
    EXPECT_EQ(v->surface()->tips(), kWaiting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->surface()->frameImage().isNull(); }, kPeerWaitMs)) << remoteLog();
    // The picture and the end of the wait were posted together.
    QApplication::processEvents();
    EXPECT_TRUE(v->surface()->tips().isEmpty());
    EXPECT_EQ(v->remotePlayback().firstFrameDeadlineMs(), 0);
    v->surface()->repaint();

    const P2POpenTrace trace = p2p_open_trace_last(address.toStdString());
    int64_t previous = 0;
    for (P2POpenStep step : {P2POpenStep::Requested, P2POpenStep::RequestSent, P2POpenStep::ChannelOpen,
             P2POpenStep::Config, P2POpenStep::FirstUnit, P2POpenStep::FirstDecode, P2POpenStep::FirstPaint}) {
        SCOPED_TRACE(p2p_open_step_name(step));
        EXPECT_GT(trace.at(step), 0);
        EXPECT_GE(trace.at(step), previous);
        previous = trace.at(step);
    }
    // A later tick finds nothing left to do.
    v->slotProgress();
    EXPECT_TRUE(v->surface()->tips().isEmpty());
    EXPECT_EQ(v->remotePlayback().firstFrameDeadlineMs(), 0);
}

// A stream that never brings a picture: reported once the tile's own clock passes
// the first-frame deadline, and left open.
TEST_F(RemoteTile, NoFirstFrameIsReportedAtTheDeadline)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // Ticks only when the test runs them.
    VideoWidget* v = tile(timing(3600000));
    v->setMediaInfo({.address = remoteAddress("nothing"), .host = remoteHost()});
    ASSERT_TRUE(v->remotePlayback().active());
    const int64_t deadline = clock_.now->load() + 12000;
    EXPECT_EQ(v->remotePlayback().firstFrameDeadlineMs(), deadline);
    const QString noVideo =
        QStringLiteral("No P2P video received. Check that the selected stream is active on the remote device.");
    const QString warn = QStringLiteral("No first video frame after the stream request");
    // The agent takes the request: its channel comes, though no picture ever does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer_->streams().bridgeFor(remoteAddress("nothing").toStdString()) != nullptr; }, kPeerWaitMs));
    struct Step {
        int64_t advanceMs;
        int64_t deadline;
        QString tip;
        int warns;
    };
    const Step steps[] = {
        {0, deadline, kWaiting, 0},
        {11999, deadline, kWaiting, 0},
        {1, -1, noVideo, 1},
        {60000, -1, noVideo, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advanceMs);
        clock_.advance(s.advanceMs);
        v->slotProgress();
        EXPECT_EQ(v->remotePlayback().firstFrameDeadlineMs(), s.deadline);
        EXPECT_EQ(v->surface()->tips(), s.tip);
        EXPECT_EQ(logCount(warn), s.warns);
        EXPECT_TRUE(v->remotePlayback().active());
        EXPECT_NE(v->player(), nullptr);
    }
}

// A remote tile carries the name the tree gives its camera, as a LAN tile does.
TEST_F(RemoteTile, TheTileIsNamedAsTheTreeNamesTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NE(store_.deviceModel, nullptr);
    store_.deviceModel->useCompactRows();
    store_.syncP2PDevices();
    // The host in another letter case names the same camera.
    const QModelIndex row = store_.deviceModel->indexForRemoteHost(QStringLiteral("p2p://") + QString::fromLatin1(kCamera).toUpper());
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(store_.deviceModel->deviceRowName(row), QStringLiteral("Remote Lobby (P2P)"));
    VideoWidget* v = tile(timing());
    v->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    EXPECT_EQ(v->source().shown.channelCaption, QStringLiteral("Remote Lobby (P2P)"));
}

// The operator ends the agent's session and a new one starts (Enabled off and on in
// Vextora Connect, or Remove and add again): the tile waiting on the lost stream asks
// the new session, not only the one that ended, and plays again.
TEST_F(RemoteTile, ANewSessionForTheCameraBringsThePictureBack)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    VideoWidget::Timing t = timing();
    t.remoteReattachMs = 200;
    VideoWidget* v = tile(t);
    v->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding(v); }, kPeerWaitMs)) << remoteLog();
    const QPointer<CVideoPlayer> firstPlayer(v->player());

    // What the remote devices dialog does: the session is stopped for good and let go.
    std::weak_ptr<P2PRtcPeer> ended = peer_;
    peer_->supervisor()->clearTasks();
    peer_->stopP2PSession();
    peer_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->remotePlayback().retryControl(); }, kPeerWaitMs));
    EXPECT_EQ(v->surface()->tips(), kReconnecting);
    // The ended session goes (its threads let it go in their own time); the tile
    // still waits, on no session or on the ended one.
    QTest::qWaitFor([&] { return ended.expired(); }, 10000);
    QTest::qWait(3 * t.remoteReattachMs);
    EXPECT_TRUE(v->remotePlayback().retryControl());
    EXPECT_TRUE(v->reconnectPending());

    startSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodingAnew(v, firstPlayer); }, kPeerWaitMs))
        << "tip " << v->surface()->tips().toStdString() << "\n" << remoteLog();
    EXPECT_FALSE(v->remotePlayback().retryControl());
}

// The agent goes while the tile records: the segment is closed, the REC badge goes
// off, one incident is logged and the tile asks again every 2000 ms; a new agent
// answers, the tile plays again and records into a second segment.
TEST_F(RemoteTile, ALossWhileRecordingEndsTheSegmentAndTheReattachRecordsAgain)
{
    const QString folder = env_.folder(QStringLiteral("record"));
    saveRecordPath(folder);
    ASSERT_NO_FATAL_FAILURE(connect());
    VideoWidget* v = tile(timing());
    v->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding(v); }, kPeerWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->player()->canStartRecording(); }, kPeerWaitMs));
    v->slotRecord();
    ASSERT_TRUE(v->player()->isRecording());
    EXPECT_TRUE(v->recording().isRequested());
    QWidget* badge = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        badge = v->surface()->findChild<QWidget*>(QStringLiteral("localRecordingBadge"));
        return badge && badge->isVisible();
    }, kPeerWaitMs))
        << "badge " << (badge != nullptr) << " recording " << v->player()->isRecording() << " active "
        << v->remotePlayback().active() << " children " << v->surface()->findChildren<QWidget*>().size();
    const QPointer<CVideoPlayer> firstPlayer(v->player());
    // Pictures reach the file before the agent goes.
    auto newestSegmentBytes = [&] {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.avi")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? qint64(0) : files.first().size();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestSegmentBytes() > 20000; }, kPeerWaitMs));

    agent_.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->remotePlayback().retryControl(); }, kPeerWaitMs));
    EXPECT_EQ(v->surface()->tips(), kReconnecting);
    EXPECT_EQ(v->reconnectIntervalMs(), 2000);
    EXPECT_FALSE(v->remotePlayback().active());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_TRUE(v->recording().isRequested());
    EXPECT_EQ(v->remotePlayback().recordingLosses(), 1);
    EXPECT_EQ(logCount(QStringLiteral("Remote stream lost while recording")), 1);
    const QStringList afterLoss = QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(afterLoss.size(), 1);
    EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + afterLoss.first()).size(), 20000);

    ASSERT_TRUE(startAgent());
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodingAnew(v, firstPlayer); }, kPeerWaitMs))
        << "tip " << v->surface()->tips().toStdString();
    EXPECT_FALSE(v->remotePlayback().retryControl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->player()->isRecording() && badge->isVisible(); }, kPeerWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files).size() == 2 && newestSegmentBytes() > 20000;
    }, kPeerWaitMs));
    v->slotRecord();
    EXPECT_FALSE(v->player()->isRecording());
    EXPECT_FALSE(v->recording().isRequested());
    EXPECT_EQ(logCount(QStringLiteral("Remote stream lost while recording")), 1);
    const QStringList segments = QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(segments.size(), 2);
    for (const QString& name : segments) {
        EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + name).size(), 20000) << name.toStdString();
        EXPECT_GT(recordedPackets(folder + QLatin1Char('/') + name), 10) << name.toStdString();
    }
}

// Counting goes on across a re-attach: the new player of the remote road is armed as
// the LAN road's is, so frames of the new stream are analysed again and the overlay
// comes back from "Counting paused".
TEST_F(RemoteTile, CountingGoesOnOnTheReattachedPlayer)
{
    Prompt::setHandler([](const PromptRequest&) { return QMessageBox::Yes; });
    // No line drawn: the preview asks where its horizontal line goes; the offered place.
    Prompt::setIntegerHandler([](const IntegerRequest& r) { return std::optional<int>(r.value); });
    struct PromptReset {
        ~PromptReset()
        {
            Prompt::setHandler(nullptr);
            Prompt::setIntegerHandler(nullptr);
        }
    } reset;
    ASSERT_NO_FATAL_FAILURE(connect());
    VideoWidget* v = tile(timing());
    v->setMediaInfo({.address = remoteAddress("h264"), .host = remoteHost()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding(v); }, kPeerWaitMs));
    auto overlay = [&] {
        auto* status = v->surface()->findChild<QWidget*>(QStringLiteral("countingPreviewStatus"));
        return status ? status->accessibleName() : QString();
    };
    const QRegularExpression counts(QStringLiteral("^IN \\d+  ·  OUT \\d+$"));
    v->analytics().startCountingPreview(false);
    ASSERT_TRUE(v->analytics().countingRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts.match(overlay()).hasMatch(); }, kPeerWaitMs))
        << overlay().toStdString();
    const QPointer<CVideoPlayer> firstPlayer(v->player());

    agent_.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->remotePlayback().retryControl(); }, kPeerWaitMs));
    ASSERT_TRUE(startAgent());
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodingAnew(v, firstPlayer); }, kPeerWaitMs))
        << "tip " << v->surface()->tips().toStdString();
    EXPECT_TRUE(v->analytics().countingRunning());
    EXPECT_TRUE(v->player()->countingTap().enabled.load());
    // Only frames of the new stream (its generation) bring the counts back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts.match(overlay()).hasMatch(); }, kPeerWaitMs))
        << overlay().toStdString();
    v->analytics().stopCountingPreview();
    EXPECT_FALSE(v->player()->countingTap().enabled.load());
}

} // namespace
