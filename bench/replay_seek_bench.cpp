// Replay opens and seeks against the RTSP test server's replay mounts (GStreamer's
// ONVIF server, tests/peers/rtsp_server.py --replay), median of 10 alternating
// rounds:
//   (1) a replay opened 30 minutes into its recording (clock Range), to the first
//       presented picture, as vx-play --replay plays it, beside ffmpeg's first
//       frame 1800 s in (`ffmpeg -v error -rtsp_transport tcp -ss 1800 -i URL
//       -frames:v 1 -f null -`);
//   (2) a seek on a playing replay (PLAY with a clock Range, Immediate) to its
//       first new picture, beside (1): moving a session must not cost more than
//       opening one (its ratio to ffmpeg is printed too).
// Goals: both ratios <= 1.0.
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "media/player/rtsp_player.h"

#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 10;
constexpr int64_t kRecordingStart = 1765699200; // 2025-12-14 08:00:00 UTC
constexpr int64_t kRecordingEnd = kRecordingStart + 7200;

// Counts presented pictures as the player hands them out (vx-play's way).
struct Presented {
    explicit Presented(CRtspPlayer& player)
    {
        QObject::connect(&player, &CVideoPlayer::macVideoFrameAvailable, &player, [this, &player] {
            if (!player.presentation().take().isNull())
                count++;
        });
    }
    long long count = 0;
};

// Opens url 30 minutes into the recording; the ms to its first presented picture,
// or < 0. The player is left playing.
double openAt30Minutes(CRtspPlayer& player, Presented& presented, const QString& url)
{
    QElapsedTimer clock;
    clock.start();
    if (!player.open(url, 0))
        return -1;
    player.setReplayFlag(1);
    player.setRateControlFlag(1);
    player.setReplayRange(static_cast<long>(kRecordingStart + 1800), static_cast<long>(kRecordingEnd));
    if (!player.play())
        return -1;
    if (!benchWaitFor([&] { return presented.count > 0; }))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// Seeks the playing replay to at; the ms until the first picture presented after
// the client took in the seek's answer (vx-play --seek's measure), or < 0.
double seekOnce(CRtspPlayer& player, Presented& presented, int64_t at)
{
    QElapsedTimer clock;
    clock.start();
    if (!player.seekReplayRange(at, kRecordingEnd))
        return -1;
    const auto answered = [&] {
        return __atomic_load_n(&player.rtspClient().m_rua.replay.seek_start, __ATOMIC_ACQUIRE) == 0;
    };
    if (!benchWaitFor(answered))
        return -1;
    const long long before = presented.count;
    if (!benchWaitFor([&] { return presented.count > before; }))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

void closePlayer(std::unique_ptr<CRtspPlayer>& player)
{
    if (player == nullptr)
        return;
    player->setClosing();
    player->close();
    player.reset();
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench", BenchAppEnv::MediaOnly);
    if (!env.ok())
        return 1;
    BenchPeer rtsp;
    if (!rtsp.start(QStringLiteral(VX_PEERS_DIR), QStringLiteral("rtsp_server.py"), {QStringLiteral("--replay")})) {
        std::fprintf(stderr, "replay_seek_bench: the RTSP test server did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/replay/Recording_1").arg(rtsp.port());
    const std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-ss",
        "1800", "-i", url.toStdString(), "-frames:v", "1", "-f", "null", "-"};

    std::vector<double> openMs;
    std::vector<double> ffmpegMs;
    std::vector<double> seekMs;
    for (int i = 0; i < kRounds; ++i) {
        auto player = std::make_unique<CRtspPlayer>();
        player->setWindowSize(QSize(3840, 2160)); // the picture's own size, as vx-play presents it
        Presented presented(*player);
        const double opened = openAt30Minutes(*player, presented, url);
        if (opened < 0) {
            std::fprintf(stderr, "replay_seek_bench: the replay showed no picture\n");
            return 1;
        }
        openMs.push_back(opened);
        // Let it play a moment, then move it: to 10 min, 50 min, 10 min ... in.
        benchWaitFor([&] { return presented.count >= 10; }, 5000);
        const double sought = seekOnce(*player, presented, kRecordingStart + (i % 2 == 0 ? 600 : 3000));
        if (sought < 0) {
            std::fprintf(stderr, "replay_seek_bench: the seek showed no new picture\n");
            return 1;
        }
        seekMs.push_back(sought);
        closePlayer(player);

        QElapsedTimer clock;
        clock.start();
        if (bench_run(ffmpeg) != 0) {
            std::fprintf(stderr, "replay_seek_bench: ffmpeg failed on %s\n", url.toUtf8().constData());
            return 1;
        }
        ffmpegMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    const double reference = bench_median(ffmpegMs);
    std::printf("replay open and seek, first picture (median of %d, alternating), %s:\n", kRounds,
        bench_load_text().c_str());
    std::printf("  (1) open 30 min in, first presented picture  %8.1f ms  (%.2f x ffmpeg, goal <= 1.00)\n",
        bench_median(openMs), bench_median(openMs) / reference);
    std::printf("  (2) seek while playing, first new picture    %8.1f ms  (%.2f x (1), goal <= 1.00; %.2f x ffmpeg)\n",
        bench_median(seekMs), bench_median(seekMs) / bench_median(openMs), bench_median(seekMs) / reference);
    std::printf("  ffmpeg -rtsp_transport tcp -ss 1800 -frames:v 1  %8.1f ms\n", reference);
    bench_print_ratio("replay open 30 min in over ffmpeg -ss 1800", reference > 0 ? bench_median(openMs) / reference : -1,
        1.0);
    bench_print_ratio("replay seek while playing over the opening", bench_median(openMs) > 0
            ? bench_median(seekMs) / bench_median(openMs) : -1, 1.0);
    return 0;
}
