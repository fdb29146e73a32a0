// CPU time of 16 live tiles on a 1920 × 1080 wall (4 × 4) playing 1080p25 H.264
// while each records locally through recording().setLocal, beside the same tiles not
// recording. Recording copies the compressed stream into AVI segments, so the
// ratio should stay near 1. The RTSP test server (--hd-mount) serves one shared
// 1080p25 stream; its encoding runs in its own process and is not counted.
// Not a test: it prints the goal beside the measured ratio.
//   tile_record_bench [--seconds N]
#include "app/app_settings.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "media/player/video_player.h"
#include "ui/tile/video_widget.h"

#include <QDir>
#include <QGridLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr double kGoalRatio = 1.05;
constexpr int kTiles = 16;

double cpuSeconds()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double cpu = 0;
    uint64_t frames = 0;
    int recording = 0;
    bool ok = false;
};

Run runWall(int port, int seconds, bool record)
{
    Run r;
    QWidget wall;
    wall.resize(1920, 1080);
    auto* grid = new QGridLayout(&wall);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    std::vector<VideoWidget*> tiles;
    const QString uri = QStringLiteral("rtsp://127.0.0.1:%1/h264-1080p").arg(port);
    for (int i = 0; i < kTiles; ++i) {
        auto* tile = new VideoWidget(&wall);
        grid->addWidget(tile, i / 4, i % 4);
        tiles.push_back(tile);
    }
    wall.show();
    for (int i = 0; i < kTiles; ++i) {
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = QStringLiteral("urn:uuid:bench-%1").arg(i);
        tiles[size_t(i)]->setMediaInfo({.address = uri, .host = QStringLiteral("127.0.0.1"), .port = port,
            .stream = s});
    }
    r.ok = QTest::qWaitFor([&] {
        for (VideoWidget* t : tiles)
            if (t->diagnosis().state != LiveDiagnostics::StateLive || !t->player() || !t->player()->canStartRecording())
                return false;
        return true;
    }, 60000);
    if (!r.ok)
        return r;
    if (record)
        for (VideoWidget* t : tiles)
            r.recording += t->recording().setLocal(true) ? 1 : 0;
    uint64_t frames = 0;
    for (VideoWidget* t : tiles)
        frames += t->player()->decodedFrames();
    const double start = cpuSeconds();
    QTest::qWait(seconds * 1000);
    for (VideoWidget* t : tiles) {
        r.frames += t->player()->decodedFrames();
        if (record)
            t->recording().setLocal(false); // finishing the files is part of recording
    }
    r.cpu = cpuSeconds() - start;
    r.frames -= frames;
    for (VideoWidget* t : tiles)
        t->closeVideo();
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--seconds") && i + 1 < argc && atoi(argv[i + 1]) > 0)
            seconds = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: tile_record_bench [--seconds N]\n");
            return 2;
        }
    }
    BenchAppEnv env(argc, argv, "tile_record_bench", BenchAppEnv::MediaOnly);
    if (!env.ok())
        return 1;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    saveRecordPath(folder.path());
    QSettings().setValue(QStringLiteral("localArchive/fifo"), false);

    BenchPeer server;
    if (!server.start(QStringLiteral(VX_PEERS_DIR), QStringLiteral("rtsp_server.py"), {QStringLiteral("--hd-mount")})) {
        fprintf(stderr, "tile_record_bench: the RTSP test server did not start\n");
        return 1;
    }
    const int port = server.port();
    // The shared mount's encoder running before the tiles' burst of first clients:
    // one copying client for the whole run, as wall_cpu_bench does (its decoding is
    // another process's and not counted).
    const pid_t warm = bench_start(bench_copy_client_args(port, "/h264-1080p"));
    QTest::qWait(2000);

    const Run playing = runWall(port, seconds, false);
    const Run recording = runWall(port, seconds, true);
    if (warm > 0) {
        kill(warm, SIGTERM);
        waitpid(warm, nullptr, 0);
    }
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(folder.path()).entryInfoList({QStringLiteral("*.avi")}, QDir::Files))
        bytes += f.size();
    if (!playing.ok || !recording.ok) {
        fprintf(stderr, "tile_record_bench: the tiles did not all go live\n");
        return 1;
    }
    printf("%d tiles of 1080p25 on a 1920x1080 wall, %d s each run\n", kTiles, seconds);
    printf("playing:             %7.2f s CPU, %llu frames decoded\n", playing.cpu,
        static_cast<unsigned long long>(playing.frames));
    printf("playing + recording: %7.2f s CPU, %llu frames decoded, %d recording, %.1f MB recorded\n", recording.cpu,
        static_cast<unsigned long long>(recording.frames), recording.recording, double(bytes) / 1e6);
    const double ratio = playing.cpu > 0 ? recording.cpu / playing.cpu : 0;
    bench_print_ratio("tiles recording over playing", playing.cpu > 0 ? ratio : -1, kGoalRatio);
    return 0;
}
