// Painting video surfaces on a 1920 × 1080 wall: 1, 4, 16 and 64 surfaces, each
// fed a 1080p picture as the presentation scales it to the surface, painted with
// repaint(). The reference draws the same images into the same rectangles with
// QPainter::drawImage on a plain image. Goal: at most 1.2 × the reference.
#include "bench/bench_process.h"
#include "ui/tile/video_sub_widget.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QElapsedTimer>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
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
        for (size_t i = 0; i < wall.surfaces.size(); ++i)
            wall.surfaces[i]->setMacVideoFrame(wall.images[i]);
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

// Microseconds per painted wall over a fixed number of rounds.
template <typename Paint> double perRoundUs(Paint paint)
{
    constexpr int kRounds = 40;
    paint();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        paint();
    return timer.nsecsElapsed() / 1000.0 / kRounds;
}

// The ratio of the surfaces' repaint to the reference, per wall size.
void printRatios()
{
    for (int count : {1, 4, 16, 64}) {
        Wall wall(count);
        const double tile = perRoundUs([&] {
            for (size_t i = 0; i < wall.surfaces.size(); ++i)
                wall.surfaces[i]->setMacVideoFrame(wall.images[i]);
            wall.widget.repaint();
        });
        QImage canvas(kWallW, kWallH, QImage::Format_RGB32);
        const double reference = perRoundUs([&] {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            for (size_t i = 0; i < wall.surfaces.size(); ++i) {
                const QRect frame = wall.surfaces[i]->geometry();
                p.drawImage(VideoSubWidget::frameTargetRect(wall.images[i].size(), frame.size(), true)
                                .translated(frame.topLeft()),
                    wall.images[i]);
            }
        });
        printf("%2d surfaces: repaint %.0f us, reference drawImage %.0f us, ratio %.2f (goal at most 1.20) | %s\n",
            count, tile, reference, tile / reference, bench_load_text().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
