// What counting on one live tile costs the rest of a wall, and how fast an export
// completes while a frame is being analysed.
//
// A 16-tile wall (4 x 4 at 1920 x 1080) plays the RTSP test server's wall mounts
// (640x360 H.264 at 25 fps). Tile 1 counts on a vertical line through its own
// members: first with a generated YOLOX-shaped package at 416 (80 classes, the
// person class counted, 10 frames per second), then with the contrast preview.
// Beside each, the same wall without counting, in alternating rounds (medians of 5).
// Per run, over a steady window: the pictures the other 15 tiles presented per
// second (a paint of a picture the surface had not painted before), goal at least
// 0.95 x; and the user interface thread's CPU time per second (its thread CPU
// clock), goal at most 1.05 x.
//
// Then tile 1 counts with the generated 640 package and is exported 20 times at
// random moments (exportCountingPreview(false), the file name given through the
// prompt seam). Every export must succeed without a box, and each must complete
// within 1.2 x the median analysis time of one frame after its file name was
// given, also when it is given while a frame is being analysed. The analysis time is the tile's own: a watcher thread sees how long each
// frame job holds the preview's claim, and keeps the claims during which the
// preview's snapshot took exactly one newer frame (an export's own claim and an
// empty take leave it as it was). The tile keeps no analysis time of its own, and
// this one is taken under the same load as the exports.
//
//   tile_counting_bench [--seconds S] [--rounds N] [--exports N] [--only wall|exports]
// --seconds is each run's window (default 10), --rounds the rounds of each
// comparison (default 5), --exports the exports while counting (default 20), --only
// one of the two parts.
#include "analytics/analytics_startup.h"
#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using VextoraAnalytics::LiveCountingPreview;

namespace {

constexpr int kTiles = 16;
constexpr int kLiveWaitMs = 60000;
constexpr int kCountingWaitMs = 60000;
constexpr int kSettleMs = 2000;
constexpr double kFpsGoal = 0.95;
constexpr double kBusyGoal = 1.05;
constexpr double kExportGoal = 1.2;

struct Options {
    int seconds = 10;
    int rounds = 5;
    int exports = 20;
    std::string only; // "wall" or "exports": one part alone
};

bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            o->seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            o->rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--exports"))
            o->exports = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only"))
            o->only = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && o->seconds >= 2 && o->rounds >= 1 && o->exports >= 1 &&
        (o->only.empty() || o->only == "wall" || o->only == "exports");
}

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop for ms without spinning.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds, looking every 20 ms; false when ms ran out.
bool runUntil(const std::function<bool()>& done, int ms)
{
    const double until = steadyMs() + ms;
    while (!done()) {
        if (steadyMs() > until)
            return false;
        runFor(20);
    }
    return true;
}

// The generator's YOLOX-shaped graph at side x side with 80 classes, its manifest
// made a counting package: the person class (0) counted at 10 frames per second.
// The model.json path, or empty.
QString makePackage(const QString& dir, int side)
{
    const std::string script = std::string(VX_BENCH_SOURCE_DIR) + "/tests/analytics/gen_yolox_ncnn.py";
    if (bench_run({"/usr/bin/python3", script, "--out", dir.toStdString(), "--seed", "7", "--size",
            std::to_string(side), "--classes", "80"}) != 0)
        return {};
    QFile file(dir + QStringLiteral("/model.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    json[QStringLiteral("purpose")] = QStringLiteral("counting");
    json[QStringLiteral("class_ids")] = QJsonArray {0};
    json[QStringLiteral("person_class_id")] = 0;
    json[QStringLiteral("detection_fps")] = 10;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(json).toJson()) < 0)
        return {};
    return file.fileName();
}

bool rememberPackage(const QString& manifest)
{
    QSettings settings;
    return !manifest.isEmpty() && VextoraAnalytics::rememberNativeModel(settings, manifest).has_value();
}

// The user interface thread's CPU clock (this thread's: main() runs the event loop).
clockid_t g_uiClock;

double uiCpuMs()
{
    timespec t {};
    clock_gettime(g_uiClock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Watches a preview's claim from its own thread: a claim during which the snapshot
// took exactly one newer frame is that frame's analysis, start to release.
class ClaimWatch {
public:
    struct Claim {
        double startMs;
        double endMs;
    };

    ClaimWatch(std::shared_ptr<LiveCountingPreview> preview, std::chrono::microseconds period)
        : preview_(std::move(preview)), period_(period), thread_([this] { run(); })
    {
    }
    ~ClaimWatch()
    {
        stop_.store(true);
        thread_.join();
    }
    std::vector<Claim> claims() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return claims_;
    }
    // When each newly analysed frame was first seen in the snapshot (a contrast frame
    // can take less than the watcher's period, so its claim may go unseen).
    std::vector<double> frames() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    void run()
    {
        bool claimed = false;
        double start = 0;
        int framesInClaim = 0;
        uint64_t seen = preview_ ? preview_->copySnapshot().timestampUs : 0;
        while (!stop_.load()) {
            if (preview_) {
                // The state first: a frame stores its snapshot before it releases the claim.
                const bool now = preview_->state.load() != LiveCountingPreview::kIdle;
                const uint64_t latest = preview_->copySnapshot().timestampUs;
                const double at = steadyMs();
                std::lock_guard<std::mutex> lock(mutex_);
                if (latest != seen) {
                    seen = latest;
                    frames_.push_back(at);
                    framesInClaim += claimed ? 1 : 0;
                }
                if (now && !claimed) {
                    start = at;
                    framesInClaim = 0;
                } else if (!now && claimed && framesInClaim == 1) {
                    // Exactly one frame: no claim without a frame (an export's, an empty
                    // take), nor two claims the watcher saw as one while it slept.
                    claims_.push_back({start, at});
                }
                claimed = now;
            }
            std::this_thread::sleep_for(period_);
        }
    }

    std::shared_ptr<LiveCountingPreview> preview_;
    std::chrono::microseconds period_;
    std::atomic<bool> stop_ {false};
    mutable std::mutex mutex_;
    std::vector<Claim> claims_;
    std::vector<double> frames_;
    std::thread thread_;
};

std::vector<double> durations(const std::vector<ClaimWatch::Claim>& claims, double fromMs, double toMs)
{
    std::vector<double> ms;
    for (const ClaimWatch::Claim& c : claims)
        if (c.startMs >= fromMs && c.endMs <= toMs)
            ms.push_back(c.endMs - c.startMs);
    return ms;
}

enum class Counting { None, Model, Contrast };

// The wall, its counters and the prompt seam's answers.
class Bench {
public:
    explicit Bench(int port) : port_(port)
    {
        Prompt::setHandler([this](const PromptRequest& r) {
            boxes_.push_back(r.title + QStringLiteral(": ") + r.text);
            return QMessageBox::Yes; // "Start counting" is the only question
        });
        Prompt::setFileHandler([this](const FileRequest&) {
            fileGivenMs_ = steadyMs();
            return nextFile_;
        });
    }
    ~Bench()
    {
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
    }

    // Opens the wall, one tile every half second (the server's shared encoders
    // start one by one); false when not every tile went live.
    bool open()
    {
        wall_.resize(1920, 1080);
        wall_.setLayoutMode(kTiles);
        wall_.show();
        if (wall_.getWidgetNums() != kTiles) {
            std::fprintf(stderr, "tile_counting_bench: the %d-tile layout did not open\n", kTiles);
            return false;
        }
        presented_.assign(kTiles, 0);
        lastPicture_.assign(kTiles, 0);
        for (int i = 0; i < kTiles; ++i) {
            // Tile 1 plays the bouncing ball (pattern 18), so the preview has something to count.
            const int mount = i == 0 ? 2 : i == 1 ? 1 : i + 1;
            const QString url = QStringLiteral("rtsp://127.0.0.1:%1/wall/%2").arg(port_).arg(mount);
            OnvifLiveStream stream;
            stream.uri = url;
            stream.endpointAddress = QStringLiteral("urn:uuid:counting-bench-%1").arg(i);
            VideoWidget* tile = wall_.getWidget(i);
            tile->setMediaInfo({.address = url, .host = QStringLiteral("127.0.0.1"), .port = port_, .stream = stream});
            VideoSubWidget* surface = tile->surface();
            QObject::connect(surface, &VideoSubWidget::videoSurfacePainted, &wall_, [this, surface, i] {
                const qint64 key = surface->frameImage().cacheKey();
                if (!surface->frameImage().isNull() && key != lastPicture_[size_t(i)]) {
                    lastPicture_[size_t(i)] = key;
                    ++presented_[size_t(i)];
                }
            });
            runFor(500);
        }
        if (!runUntil([this] { return liveTiles() == kTiles; }, kLiveWaitMs)) {
            std::fprintf(stderr, "tile_counting_bench: only %d of %d tiles went live\n", liveTiles(), kTiles);
            return false;
        }
        runFor(5000); // every decoder and the server settle before the first run
        return pickLine();
    }

    void close()
    {
        stopCounting();
        wall_.closeAll();
        benchDrainPlayers();
    }

    VideoWidget* counter() const { return wall_.getWidget(0); }

    // Starts counting on tile 1 and waits for its first analysed frame; false
    // (with the reason) when it did not count.
    bool startCounting(Counting mode)
    {
        if (mode == Counting::None)
            return true;
        VideoWidget* tile = counter();
        tile->analytics().startCountingPreview(mode == Counting::Model);
        const bool counting = runUntil([tile] {
            const auto preview = tile->analytics().countingPreview();
            return !tile->analytics().countingRunning() || (preview && preview->copySnapshot().valid);
        }, kCountingWaitMs);
        if (!counting || !tile->analytics().countingRunning()) {
            std::fprintf(stderr, "tile_counting_bench: counting did not start: %s\n", overlay().toUtf8().constData());
            return false;
        }
        return true;
    }
    void stopCounting()
    {
        if (counter()->analytics().countingRunning())
            counter()->analytics().stopCountingPreview();
        // The frame in flight ends before the next run.
        if (QThreadPool* pool = AnalyticsPools::countingPool())
            pool->waitForDone();
        QApplication::processEvents();
    }

    struct Figures {
        double fps = -1;        // pictures the other tiles presented per second
        double busyMsPerS = -1; // user interface thread CPU per second
        double analysedPerS = 0;
    };

    // One run: counting as asked (or none), settled, then the window measured.
    Figures run(Counting mode, int seconds)
    {
        Figures f;
        if (!startCounting(mode))
            return f;
        runFor(kSettleMs);
        // The watcher runs in every run alike, with nothing to watch when not counting.
        ClaimWatch watch(mode == Counting::None ? nullptr : counter()->analytics().countingPreview(),
            std::chrono::microseconds(1000));
        const uint64_t before = otherPresented();
        const double cpu = uiCpuMs();
        const double start = steadyMs();
        runFor(seconds * 1000);
        const double elapsedMs = steadyMs() - start;
        const double busy = uiCpuMs() - cpu;
        const uint64_t pictures = otherPresented() - before;
        const bool stillCounting = mode == Counting::None || counter()->analytics().countingRunning();
        const std::vector<double> analysed = watch.frames();
        const auto inWindow = std::count_if(analysed.begin(), analysed.end(),
            [&](double at) { return at >= start && at <= start + elapsedMs; });
        if (!stillCounting)
            std::fprintf(stderr, "tile_counting_bench: counting stopped during the run: %s\n",
                overlay().toUtf8().constData());
        stopCounting();
        if (liveTiles() != kTiles) {
            std::fprintf(stderr, "tile_counting_bench: only %d of %d tiles live after the run\n", liveTiles(), kTiles);
            return f;
        }
        if (!stillCounting)
            return f;
        f.fps = double(pictures) * 1000.0 / elapsedMs;
        f.busyMsPerS = busy * 1000.0 / elapsedMs;
        f.analysedPerS = double(inWindow) * 1000.0 / elapsedMs;
        return f;
    }

    struct Export {
        bool ok = false;
        double givenMs = -1; // when the file name was given
        double ms = -1;      // from then to the file written
    };

    // One export while counting runs. The tile writes the counts of the last finished
    // frame at once; should it ever go back to waiting for the frame in flight, the
    // wait shows here as the time until the file exists.
    Export exportNow(const QString& path)
    {
        Export e;
        nextFile_ = path;
        fileGivenMs_ = -1;
        const size_t boxes = boxes_.size();
        VideoWidget* tile = counter();
        tile->analytics().exportCountingPreview(false);
        double doneMs = steadyMs();
        if (!QFile::exists(path)) {
            runUntil([&] { return QFile::exists(path); }, 10000);
            doneMs = steadyMs();
        }
        QFile csv(path);
        const bool written = csv.open(QIODevice::ReadOnly) && csv.size() > 0;
        if (!written)
            std::fprintf(stderr, "tile_counting_bench: the export wrote no file\n");
        for (size_t i = boxes; i < boxes_.size(); ++i)
            std::fprintf(stderr, "tile_counting_bench: the export showed \"%s\"\n", boxes_[i].toUtf8().constData());
        e.ok = fileGivenMs_ > 0 && written && boxes_.size() == boxes && tile->analytics().countingRunning();
        e.givenMs = fileGivenMs_;
        e.ms = fileGivenMs_ > 0 ? doneMs - fileGivenMs_ : -1;
        return e;
    }

    QString overlay() const
    {
        auto* status = counter()->surface()->findChild<QWidget*>(QStringLiteral("countingPreviewStatus"));
        return status ? status->accessibleName() : QString();
    }

private:
    int liveTiles() const
    {
        int n = 0;
        for (int i = 0; i < wall_.getWidgetNums(); ++i)
            n += wall_.getWidget(i)->diagnosis().state == LiveDiagnostics::StateLive;
        return n;
    }
    uint64_t otherPresented() const
    {
        uint64_t n = 0;
        for (int i = 1; i < kTiles; ++i)
            n += presented_[size_t(i)];
        return n;
    }
    // A vertical line through the middle of tile 1's picture, picked with two clicks.
    bool pickLine()
    {
        VideoWidget* tile = counter();
        tile->analytics().editCountingArea(false, false);
        VideoSubWidget* surface = tile->surface();
        if (!surface->pickModeActive()) {
            std::fprintf(stderr, "tile_counting_bench: tile 1 did not enter the line pick\n");
            return false;
        }
        const QRectF r = surface->countingVideoRect();
        for (const QPointF p : {QPointF(0.5, 0.05), QPointF(0.5, 0.95)})
            QTest::mouseClick(surface, Qt::LeftButton, {},
                QPoint(int(r.left() + p.x() * r.width()), int(r.top() + p.y() * r.height())));
        QApplication::processEvents();
        if (tile->analytics().countingLine().isNull()) {
            std::fprintf(stderr, "tile_counting_bench: no counting line was picked\n");
            return false;
        }
        return true;
    }

    int port_;
    WidgetManager wall_;
    std::vector<uint64_t> presented_;
    std::vector<qint64> lastPicture_;
    std::vector<QString> boxes_;
    QString nextFile_;
    double fileGivenMs_ = -1;
};

// One comparison: counting in mode beside none, alternating; prints both figures.
// False when no round measured both sides.
bool compare(Bench& bench, Counting mode, const char* name, const Options& o)
{
    std::vector<Bench::Figures> ours;
    std::vector<Bench::Figures> reference;
    const std::string what = std::string(name) + ", pictures per second of the other 15 tiles, counting vs none";
    const std::string busyWhat = std::string(name) + ", interface thread ms CPU per second, counting vs none";
    // The busy time's round is printed as soon as both sides of it ran, with that load.
    auto roundDone = [&] {
        if (ours.size() == reference.size())
            bench_print_round(busyWhat.c_str(), int(ours.size()) - 1, ours.back().busyMsPerS,
                reference.back().busyMsPerS);
    };
    const BenchRounds fps = bench_alternate(what.c_str(), o.rounds,
        [&] {
            ours.push_back(bench.run(mode, o.seconds));
            roundDone();
            return ours.back().fps;
        },
        [&] {
            reference.push_back(bench.run(Counting::None, o.seconds));
            roundDone();
            return reference.back().fps;
        });
    std::vector<double> busyRatios;
    std::vector<double> analysed;
    std::vector<double> busyOurs;
    std::vector<double> busyReference;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
        const Bench::Figures& a = ours[i];
        const Bench::Figures& b = reference[i];
        if (a.busyMsPerS < 0 || b.busyMsPerS <= 0)
            continue;
        busyOurs.push_back(a.busyMsPerS);
        busyReference.push_back(b.busyMsPerS);
        busyRatios.push_back(a.busyMsPerS / b.busyMsPerS);
        analysed.push_back(a.analysedPerS);
    }
    std::printf("%s: the other 15 tiles %.1f vs %.1f pictures per second; interface thread %.1f vs %.1f ms CPU per "
                "second; tile 1 analysed %.1f frames per second; medians of %zu rounds\n",
        name, fps.oursMedian(), fps.referenceMedian(), bench_median(busyOurs), bench_median(busyReference),
        bench_median(analysed), busyRatios.size());
    bench_print_ratio(std::string(name) + ", pictures the other 15 tiles present per second over no counting",
        fps.ok ? fps.ratioMedian() : -1, kFpsGoal, BenchGoal::AtLeast);
    bench_print_ratio(std::string(name) + ", interface thread busy time per second over no counting",
        busyRatios.empty() ? -1 : bench_median(busyRatios), kBusyGoal);
    return fps.ok && !busyRatios.empty();
}

// Exports at random moments while tile 1 counts with the 640 package.
bool exportWhileCounting(Bench& bench, const QString& folder, const Options& o)
{
    if (!bench.startCounting(Counting::Model))
        return false;
    runFor(kSettleMs);
    std::vector<Bench::Export> exports;
    std::mt19937 random(70);
    std::uniform_int_distribution<int> pauseMs(100, 1100);
    double fromMs = 0;
    double toMs = 0;
    std::vector<ClaimWatch::Claim> claims;
    {
        ClaimWatch watch(bench.counter()->analytics().countingPreview(), std::chrono::microseconds(250));
        fromMs = steadyMs();
        for (int i = 0; i < o.exports; ++i) {
            runFor(pauseMs(random));
            exports.push_back(bench.exportNow(QStringLiteral("%1/export-%2.csv").arg(folder).arg(i + 1)));
        }
        runFor(500);
        toMs = steadyMs();
        claims = watch.claims();
    }
    bench.stopCounting();
    const std::vector<double> frames = durations(claims, fromMs, toMs);
    const double frameMs = bench_median(frames);
    int succeeded = 0;
    int duringFrame = 0;
    double longest = -1;
    std::vector<double> times;
    for (size_t i = 0; i < exports.size(); ++i) {
        const Bench::Export& e = exports[i];
        succeeded += e.ok ? 1 : 0;
        if (e.ms >= 0) {
            times.push_back(e.ms);
            longest = std::max(longest, e.ms);
        }
        // The frame in flight when the file name was given, if any: its whole analysis.
        double inFlightMs = -1;
        double releasedMs = -1;
        for (const ClaimWatch::Claim& c : claims)
            if (e.givenMs >= c.startMs && e.givenMs <= c.endMs) {
                inFlightMs = c.endMs - c.startMs;
                releasedMs = c.endMs;
            }
        duringFrame += inFlightMs > 0 ? 1 : 0;
        std::printf("export %2zu: %s in %.1f ms, %s", i + 1, e.ok ? "saved" : "FAILED", e.ms,
            inFlightMs > 0 ? "while a frame was analysed" : "between frames");
        if (inFlightMs > 0)
            std::printf(" (that frame's analysis %.1f ms, written %.1f ms before its release)", inFlightMs,
                releasedMs - (e.givenMs + e.ms));
        std::printf("\n");
    }
    std::printf("export while counting (640 package): %d of %d saved, %d given while a frame was analysed; file name "
                "to file written median %.2f ms, longest %.2f ms; one frame's analysis median %.1f ms (%zu frames, "
                "longest %.1f ms)\n",
        succeeded, int(exports.size()), duringFrame, bench_median(times), longest, frameMs, frames.size(),
        frames.empty() ? -1.0 : *std::max_element(frames.begin(), frames.end()));
    bench_print_ratio("export while counting, exports saved without a box, of those made",
        exports.empty() ? -1 : double(succeeded) / double(exports.size()), 1.0, BenchGoal::AtLeast);
    bench_print_ratio("export while counting, the longest file name to file written over one frame's analysis (640)",
        frameMs > 0 && longest >= 0 ? longest / frameMs : -1, kExportGoal);
    return frameMs > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: tile_counting_bench [--seconds S (2 or more)] [--rounds N] [--exports N] "
                             "[--only wall|exports]\n");
        return 2;
    }
    BenchAppEnv env(argc, argv, "tile_counting_bench", BenchAppEnv::MediaOnly);
    if (!env.ok())
        return 1;
    VextoraAnalytics::analyticsStartup();
    if (pthread_getcpuclockid(pthread_self(), &g_uiClock) != 0) {
        std::fprintf(stderr, "tile_counting_bench: no CPU clock for the interface thread\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString model416 = folder.isValid() ? makePackage(folder.filePath(QStringLiteral("yolox-416")), 416)
                                              : QString();
    const QString model640 = folder.isValid() ? makePackage(folder.filePath(QStringLiteral("yolox-640")), 640)
                                              : QString();
    if (model416.isEmpty() || model640.isEmpty() || !QDir().mkpath(folder.filePath(QStringLiteral("csv")))) {
        std::fprintf(stderr, "tile_counting_bench: the model packages could not be generated\n");
        return 1;
    }
    BenchPeer rtsp;
    if (!rtsp.start(QStringLiteral(VX_PEERS_DIR), QStringLiteral("rtsp_server.py"), {QStringLiteral("--wall-mounts")})) {
        std::fprintf(stderr, "tile_counting_bench: the RTSP test server did not start\n");
        return 1;
    }

    int status = 0;
    {
        Bench bench(rtsp.port());
        if (!bench.open()) {
            bench.close();
            return 1;
        }
        std::printf("16 tiles of 640x360 at 25 fps on a 1920x1080 wall, tile 1 counting on a vertical line; "
                    "%d s windows, %d rounds\n",
            o.seconds, o.rounds);
        std::fflush(stdout);
        if (o.only != "exports") {
            if (!rememberPackage(model416)
                || !compare(bench, Counting::Model, "AI counting, 416 package at 10 fps", o))
                status = 1;
            std::fflush(stdout);
            if (!compare(bench, Counting::Contrast, "contrast preview", o))
                status = 1;
            std::fflush(stdout);
        }
        if (o.only != "wall"
            && (!rememberPackage(model640) || !exportWhileCounting(bench, folder.filePath(QStringLiteral("csv")), o)))
            status = 1;
        bench.close();
    }
    AnalyticsPools::shutdown();
    return status;
}
