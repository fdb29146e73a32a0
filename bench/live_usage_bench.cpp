// What the live usage figures cost: the main window with a 16-tile wall playing
// the RTSP test server's wall mounts (640x360 H.264 at 25 fps), this process's CPU
// over 20 s with the one-second media tick and the "Live stream usage" window on,
// against the same wall with both off. Each round measures both, in alternating
// order; the median of the rounds' ratios is the result, and the machine's load is
// printed on every line.
// Goal: at most 1.02 x.
//
//   live_usage_bench [--seconds S] [--rounds N] [--cpus LIST]
// --cpus pins this process to those CPUs once the server runs (the server keeps
// the CPUs the benchmark was started on), e.g. --cpus 0,1.
#include "app/live_stream_select.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kTiles = 16;
constexpr int kLiveWaitMs = 60000;

struct Options {
    int seconds = 20;
    int rounds = 3;
    std::string cpus;
};

bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            o->seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            o->rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cpus"))
            o->cpus = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && o->seconds >= 2 && o->rounds >= 1;
}

// "0,1" or "0-3,6" as a CPU set; false when the text names none.
bool parseCpus(const std::string& text, cpu_set_t* set)
{
    CPU_ZERO(set);
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList range = part.split(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = true;
        const int from = range.value(0).toInt(&ok1);
        const int to = range.size() > 1 ? range.value(1).toInt(&ok2) : from;
        if (!ok1 || !ok2 || from < 0 || to < from || to >= CPU_SETSIZE)
            return false;
        for (int c = from; c <= to; ++c)
            CPU_SET(c, set);
    }
    return CPU_COUNT(set) > 0;
}

// Every thread that exists now; threads started later inherit from their creator.
bool pinProcess(const cpu_set_t& set)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool ok = !tasks.isEmpty();
    for (const QString& tid : tasks)
        ok = sched_setaffinity(tid.toInt(), sizeof(set), &set) == 0 && ok;
    return ok;
}

double processCpuS()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The interface thread's wake-ups so far (voluntary and forced context switches).
long threadSwitches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Runs the event loop for ms without spinning.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The tick and the usage window on or off.
void setFigures(OnvifClient& window, QTimer* tick, bool on)
{
    if (on) {
        tick->start(1000);
        window.liveOpener()->showLiveMediaUsage();
        return;
    }
    tick->stop();
    if (QDialog* usage = window.liveOpener()->liveMediaUsageWindow())
        usage->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int liveTiles(WidgetManager* wall)
{
    int n = 0;
    for (int i = 0; i < wall->getWidgetNums(); ++i)
        n += wall->getWidget(i)->diagnosis().state == LiveDiagnostics::StateLive;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: live_usage_bench [--seconds S (2 or more)] [--rounds N] [--cpus LIST]\n");
        return 2;
    }
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;
    BenchPeer rtsp;
    if (!rtsp.start(QStringLiteral(VX_PEERS_DIR), QStringLiteral("rtsp_server.py"), {QStringLiteral("--wall-mounts")})) {
        std::fprintf(stderr, "live_usage_bench: the RTSP test server did not start\n");
        return 1;
    }
    if (!o.cpus.empty()) {
        cpu_set_t set;
        if (!parseCpus(o.cpus, &set) || !pinProcess(set)) {
            std::fprintf(stderr, "live_usage_bench: could not pin to CPUs %s\n", o.cpus.c_str());
            return 2;
        }
    }

    const std::unique_ptr<OnvifClient> mainWindow = benchMainWindow();
    OnvifClient& window = *mainWindow;
    QTimer* tick = window.findChild<QTimer*>(QStringLiteral("mediaStatsTimer"));
    if (tick == nullptr) {
        std::fprintf(stderr, "live_usage_bench: the main window has no media tick\n");
        return 1;
    }
    setFigures(window, tick, false);

    // The wall: one tile per mount, opened half a second apart (the server's
    // shared encoders start one by one).
    WidgetManager* wall = window.widgetManager();
    wall->setLayoutMode(kTiles);
    if (wall->getWidgetNums() != kTiles) {
        std::fprintf(stderr, "live_usage_bench: the %d-tile layout did not open\n", kTiles);
        return 1;
    }
    for (int i = 0; i < kTiles; ++i) {
        const QString url = QStringLiteral("rtsp://127.0.0.1:%1/wall/%2").arg(rtsp.port()).arg(i + 1);
        OnvifLiveStream stream;
        stream.uri = url;
        stream.profileToken = QStringLiteral("Profile_2");
        wall->getWidget(i)->setMediaInfo({.address = url, .host = QStringLiteral("127.0.0.1"), .port = rtsp.port(),
            .stream = stream});
        runFor(500);
    }
    if (!benchWaitFor([&] { return liveTiles(wall) == kTiles; }, kLiveWaitMs)) {
        std::fprintf(stderr, "live_usage_bench: only %d of %d tiles went live\n", liveTiles(wall), kTiles);
        return 1;
    }
    runFor(5000); // let every decoder and the server settle before the first measure

    std::printf("live usage, %d tiles of 640x360 at 25 fps, process CPU over %d s (tick and usage window on vs off):\n",
        kTiles, o.seconds);
    std::vector<double> ratios;
    std::vector<double> uiExtraMs; // the interface thread's extra CPU per second with both on
    for (int round = 1; round <= o.rounds; ++round) {
        double cpu[2] = {0, 0};
        double ui[2] = {0, 0};
        long wakes[2] = {0, 0};
        // Odd rounds measure "off" first, even rounds "on" first.
        for (int step = 0; step < 2; ++step) {
            const int on = (step + round + 1) % 2;
            setFigures(window, tick, on != 0);
            runFor(1000); // opening or closing the window is not the steady cost
            const double before = processCpuS();
            // The interface thread's own CPU (the bench runs on it): where the tick
            // and the usage window do their work, beside the tiles' paint.
            const double uiBefore = bench_thread_cpu_s();
            const long wakesBefore = threadSwitches();
            runFor(o.seconds * 1000);
            cpu[on] = processCpuS() - before;
            ui[on] = bench_thread_cpu_s() - uiBefore;
            wakes[on] = threadSwitches() - wakesBefore;
        }
        uiExtraMs.push_back((ui[1] - ui[0]) * 1000 / o.seconds);
        const int live = liveTiles(wall);
        ratios.push_back(cpu[0] > 0 ? cpu[1] / cpu[0] : -1);
        std::printf("round %d: off %.2f s, on %.2f s, ratio %.3f, %d of %d tiles live | %s\n", round, cpu[0], cpu[1],
            ratios.back(), live, kTiles, bench_load_text().c_str());
        std::printf("  interface thread: off %.3f s, on %.3f s (%+.2f ms of CPU per second), wake-ups per second "
                    "off %.1f, on %.1f\n",
            ui[0], ui[1], uiExtraMs.back(), double(wakes[0]) / o.seconds, double(wakes[1]) / o.seconds);
        std::fflush(stdout);
        if (live != kTiles)
            std::fprintf(stderr, "live_usage_bench: a tile left live video during round %d\n", round);
    }
    setFigures(window, tick, false);
    const double ratio = bench_median(ratios);
    std::printf("the tick and the usage window on the interface thread: median %+.2f ms of CPU per second\n",
        bench_median(uiExtraMs));
    bench_print_ratio("live usage, tick and usage window on over off", ratio > 0 ? ratio : -1, 1.02);

    window.slotStopAll();
    benchDrainPlayers();
    return 0;
}
