// Painting video surfaces on a 1920 × 1080 wall: 1, 4, 16 and 64 surfaces, each
// fed a 1080p picture as the presentation scales it to the surface, painted with
// repaint(). The reference draws the same images into the same rectangles with
// QPainter::drawImage on a plain image of the backing store's format; both are
// timed by the process's CPU time in alternating rounds, whose median ratio is
// printed with the load. Goal: at most 1.0 × the reference for 16 surfaces, 1.1 ×
// for 64, 1.2 × for 1 and 4.
#include "bench/bench_process.h"
#include "ui/tile/video_sub_widget.h"

#include <QApplication>
#include <QBackingStore>
#include <QGridLayout>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWallW = 1920;
constexpr int kWallH = 1080;

// A 1080p test picture scaled into the surface the way the presentation does it
// (aspect kept, never enlarged), as 32-bit RGB.
QImage presented(QSize surface)
{
    QImage source(1920, 1080, QImage::Format_RGB32);
    QPainter p(&source);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * 1920 / 7, 0, 1920 / 7 + 1, 1080, bars[i]);
    p.end();
    const QSize target = source.size().scaled(surface, Qt::KeepAspectRatio).boundedTo(source.size());
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct Wall {
    QWidget widget;
    std::vector<VideoSubWidget*> surfaces;
    std::vector<QImage> images;

    explicit Wall(int count)
    {
        const int side = static_cast<int>(std::lround(std::sqrt(count)));
        auto* grid = new QGridLayout(&widget);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            auto* s = new VideoSubWidget(&widget);
            grid->addWidget(s, i / side, i % side);
            surfaces.push_back(s);
        }
        widget.resize(kWallW, kWallH);
        widget.show();
        QApplication::processEvents();
        for (VideoSubWidget* s : surfaces)
            images.push_back(presented(s->size()));
    }
};

void BM_SurfacesRepaint(benchmark::State& state)
{
    Wall wall(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (size_t i = 0; i < wall.surfaces.size(); ++i) {
            wall.surfaces[i]->setMacVideoFrame(wall.images[i]);
            wall.surfaces[i]->repaintNewFrame(); // what the paint tick does at its end
        }
        wall.widget.repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReferenceDrawImage(benchmark::State& state)
{
    Wall wall(static_cast<int>(state.range(0)));
    QImage canvas(kWallW, kWallH, QImage::Format_RGB32);
    std::vector<QRect> targets;
    for (size_t i = 0; i < wall.surfaces.size(); ++i) {
        const QRect frame = wall.surfaces[i]->geometry();
        targets.push_back(VideoSubWidget::frameTargetRect(wall.images[i].size(), frame.size(), true)
                              .translated(frame.topLeft()));
    }
    for (auto _ : state) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (size_t i = 0; i < targets.size(); ++i)
            p.drawImage(targets[i], wall.images[i]);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SurfacesRepaint)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDrawImage)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

namespace {

double processCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// CPU microseconds per painted wall over a batch of paints. Qt's raster engine
// hands large copies to its pool threads (the reference's drawImage does so, the
// surfaces copy on this thread), so the process's CPU time is what each
// side costs; on a loaded machine the time spent waiting for a core would
// otherwise count as paint time.
template <typename Paint> double batchUs(Paint paint)
{
    constexpr int kPaints = 20;
    const double start = processCpuUs();
    for (int i = 0; i < kPaints; ++i)
        paint();
    return (processCpuUs() - start) / kPaints;
}

// The image format the wall's surfaces are painted into: the reference draws
// into an image of the same format, so both do the same pixel work.
QImage::Format backingFormat(QWidget& wall)
{
    QPaintDevice* device = wall.backingStore() != nullptr ? wall.backingStore()->paintDevice() : nullptr;
    if (device != nullptr && device->devType() == QInternal::Image)
        return static_cast<QImage*>(device)->format();
    return QImage::Format_RGB32;
}

// The goal for a wall of count surfaces.
double goalFor(int count)
{
    return count == 16 ? 1.0 : (count == 64 ? 1.1 : 1.2);
}

// The ratio of the surfaces' repaint to the reference, per wall size: the same
// pictures (the player's 32-bit RGB) into the same rectangles, into an image of
// the backing store's format, in alternating batches; the median of the rounds.
void printRatios(const std::vector<int>& counts)
{
    constexpr int kRounds = 31;
    for (int count : counts) {
        Wall wall(count);
        std::vector<QRect> targets;
        for (size_t i = 0; i < wall.surfaces.size(); ++i) {
            const QRect frame = wall.surfaces[i]->geometry();
            targets.push_back(VideoSubWidget::frameTargetRect(wall.images[i].size(), frame.size(), true)
                                  .translated(frame.topLeft()));
        }
        QImage canvas(kWallW, kWallH, backingFormat(wall.widget));
        auto tile = [&] {
            for (size_t i = 0; i < wall.surfaces.size(); ++i) {
                wall.surfaces[i]->setMacVideoFrame(wall.images[i]);
                wall.surfaces[i]->repaintNewFrame();
            }
            wall.widget.repaint();
        };
        auto reference = [&] {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            for (size_t i = 0; i < targets.size(); ++i)
                p.drawImage(targets[i], wall.images[i]);
            p.end();
            benchmark::DoNotOptimize(canvas.constBits());
        };
        tile();
        reference();
        std::vector<double> tileUs, referenceUs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            // Which goes first alternates, so a change of load between the two
            // halves of a round does not favour one side.
            double t = 0;
            double r = 0;
            if (round % 2 == 0) {
                t = batchUs(tile);
                r = batchUs(reference);
            } else {
                r = batchUs(reference);
                t = batchUs(tile);
            }
            tileUs.push_back(t);
            referenceUs.push_back(r);
            ratios.push_back(t / r);
        }
        printf("%2d surfaces: repaint %.0f us CPU, reference drawImage %.0f us CPU (%s), median ratio of %d rounds %.2f "
               "(goal at most %.2f) | %s\n",
            count, bench_median(tileUs), bench_median(referenceUs),
            canvas.format() == QImage::Format_RGB32 ? "32-bit RGB" : "backing store's format", kRounds,
            bench_median(ratios), goalFor(count), bench_load_text().c_str());
        bench_print_ratio(std::to_string(count) + " surfaces' repaint over drawImage", bench_median(ratios),
                          goalFor(count));
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // --surfaces N (after Google Benchmark's own options): the ratio of that wall
    // size alone, e.g. beside --benchmark_filter=BM_SurfacesRepaint/16 under perf.
    std::vector<int> counts {1, 4, 16, 64};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--surfaces") == 0)
            counts = {std::max(1, std::atoi(argv[i + 1]))};
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios(counts);
    return 0;
}
