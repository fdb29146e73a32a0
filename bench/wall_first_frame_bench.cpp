// Time to the first painted frame when a 1920 × 1080 video wall goes from the
// 1-tile preset to an 8 × 8 layout whose 64 zones name 16 shared sub streams (four
// tiles each), and to a 4 × 4 layout of the 16 streams. The reference opens the
// same sessions with CRtspPlayers alone, as vx-play opens them, each with the
// tile-sized viewport, timed to its first presented picture. The RTSP test server
// (--wall-mounts) serves the streams; one ffmpeg copy client per mount keeps every
// encoder running, so neither side pays for starting one; they start half a second
// apart, since a burst of first clients on the shared mounts can bring the server
// down. When the server ends the benchmark stops with that error rather than
// waiting out each case. Runs alternate, three rounds each; the medians are
// printed side by side with the load. Goal: the wall's last tile at most 1.2 × the
// players' own last picture.
#include "bench/bench_process.h"
#include "media/media_startup.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWallW = 1920;
constexpr int kWallH = 1080;
constexpr int kMounts = 16;
constexpr int kRounds = 3;
constexpr int kWaitMs = 60000;

// The RTSP test server; a wait ends early when it is gone.
QProcess* g_server = nullptr;

bool serverDown()
{
    return g_server != nullptr && g_server->state() != QProcess::Running;
}

// Waits until every tile has its first picture; stops the benchmark when the
// server ended meanwhile.
void waitForFirsts(const std::vector<double>& firsts)
{
    (void)QTest::qWaitFor([&] { return serverDown() || std::count(firsts.begin(), firsts.end(), -1.0) == 0; }, kWaitMs);
    if (serverDown()) {
        fprintf(stderr, "wall_first_frame_bench: the RTSP test server ended (exit status %d): %s\n",
            g_server->exitCode(), g_server->readAllStandardError().right(400).constData());
        std::_Exit(1);
    }
    if (std::count(firsts.begin(), firsts.end(), -1.0) > 0)
        fprintf(stderr, "some tiles showed no picture within %d ms\n", kWaitMs);
}

struct Run {
    double medianMs = -1;
    double lastMs = -1;
};

Run summarise(const std::vector<double>& firsts)
{
    const auto missing = std::count(firsts.begin(), firsts.end(), -1.0);
    if (missing > 0)
        fprintf(stderr, "%d of %d showed no picture within %d ms\n", int(missing), int(firsts.size()), kWaitMs);
    Run r;
    if (firsts.empty() || std::count(firsts.begin(), firsts.end(), -1.0) > 0)
        return r;
    r.medianMs = bench_median(firsts);
    r.lastMs = *std::max_element(firsts.begin(), firsts.end());
    return r;
}

void drainPlayers()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

QString mountUrl(int port, int mount)
{
    return QStringLiteral("rtsp://127.0.0.1:%1/wall/%2").arg(port).arg(mount);
}

// The wall: from the 1-tile preset to side × side zones, zone i on mount i % 16.
Run wallRun(int port, int side)
{
    WidgetManager wall;
    wall.resize(kWallW, kWallH);
    wall.setLayoutMode(1);
    wall.show();
    QApplication::processEvents();

    QList<LayoutZone> zones;
    for (int i = 0; i < side * side; ++i) {
        LayoutZone z;
        z.left = z.right = i % side;
        z.top = z.bottom = i / side;
        z.url = mountUrl(port, i % kMounts + 1);
        z.ip = QStringLiteral("127.0.0.1");
        z.port = port;
        zones.append(z);
    }
    std::vector<double> firsts(zones.size(), -1.0);
    QElapsedTimer clock;
    clock.start();
    wall.setLayout(side, side, zones, false);
    for (int i = 0; i < wall.getWidgetNums(); ++i) {
        VideoSubWidget* surface = wall.getWidget(i)->surface();
        QObject::connect(surface, &VideoSubWidget::videoSurfacePainted, &wall, [&firsts, &clock, surface, i] {
            if (firsts[i] < 0 && !surface->frameImage().isNull())
                firsts[i] = clock.nsecsElapsed() / 1e6;
        });
    }
    waitForFirsts(firsts);
    wall.closeAll();
    drainPlayers();
    return summarise(firsts);
}

// The reference: the same sessions on bare players with the tile's viewport.
Run playersRun(int port, int side)
{
    const QSize viewport(kWallW / side, kWallH / side);
    std::vector<std::unique_ptr<CRtspPlayer>> players;
    std::vector<double> firsts(side * side, -1.0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < side * side; ++i) {
        auto player = std::make_unique<CRtspPlayer>();
        CRtspPlayer* p = player.get();
        p->setWindowSize(viewport);
        QObject::connect(p, &CVideoPlayer::notify, p, [i](int code) {
            if (code != 1 && code != 3)
                fprintf(stderr, "player %d: event %d\n", i, code);
        });
        QObject::connect(p, &CVideoPlayer::macVideoFrameAvailable, p, [&firsts, &clock, p, i] {
            if (!p->presentation().take().isNull() && firsts[i] < 0)
                firsts[i] = clock.nsecsElapsed() / 1e6;
        });
        if (p->open(mountUrl(port, i % kMounts + 1), 0))
            p->play();
        players.push_back(std::move(player));
    }
    waitForFirsts(firsts);
    players.clear();
    drainPlayers();
    return summarise(firsts);
}

void report(const char* name, const std::vector<Run>& wall, const std::vector<Run>& players)
{
    auto pick = [](const std::vector<Run>& runs, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        return bench_median(v);
    };
    const double wallMedian = pick(wall, &Run::medianMs), wallLast = pick(wall, &Run::lastMs);
    const double refMedian = pick(players, &Run::medianMs), refLast = pick(players, &Run::lastMs);
    printf("%s: wall first painted frame median %.0f ms, last tile %.0f ms | players' first picture median "
           "%.0f ms, last %.0f ms | last/last %.2f (goal at most 1.20) | %s\n",
        name, wallMedian, wallLast, refMedian, refLast, refLast > 0 ? wallLast / refLast : -1.0,
        bench_load_text().c_str());
    bench_print_ratio(std::string(name) + ", wall's last tile over the players' last picture",
        refLast > 0 ? wallLast / refLast : -1, 1.2);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("wall_first_frame_bench"));
    if (!media_startup()) {
        fprintf(stderr, "wall_first_frame_bench: media layer start-up failed\n");
        return 1;
    }

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(VX_PEERS_DIR "/rtsp_server.py"), QStringLiteral("--wall-mounts")});
    if (!server.waitForReadyRead(15000)) {
        fprintf(stderr, "wall_first_frame_bench: the RTSP test server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();
    g_server = &server;

    // Warm every mount and keep it running: a copying client per mount.
    std::vector<std::unique_ptr<QProcess>> warm;
    for (int m = 1; m <= kMounts; ++m) {
        auto ffmpeg = std::make_unique<QProcess>();
        ffmpeg->start(QStringLiteral("/usr/bin/ffmpeg"),
            {"-nostdin", "-v", "quiet", "-rtsp_transport", "tcp", "-i", mountUrl(port, m), "-c", "copy", "-f",
                "null", "-"});
        warm.push_back(std::move(ffmpeg));
        QTest::qWait(500);
    }
    playersRun(port, 4); // every mount has produced pictures before the first timed run

    struct Case {
        const char* name;
        int side;
    };
    for (const Case& c : {Case {"1 -> 8x8 (64 tiles on 16 streams)", 8}, Case {"1 -> 4x4 (16 streams)", 4}}) {
        std::vector<Run> wall, players;
        for (int round = 0; round < kRounds; ++round) {
            wall.push_back(wallRun(port, c.side));
            players.push_back(playersRun(port, c.side));
        }
        report(c.name, wall, players);
    }

    for (auto& ffmpeg : warm) {
        ffmpeg->kill();
        ffmpeg->waitForFinished(5000);
    }
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
