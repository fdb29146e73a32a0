// The paint tick: the new pictures of many tiles repaint in one pass, each surface
// once however many pictures it received, and a surface deleted meanwhile is left out.
#include "ui/tile/frame_paint_tick.h"

#include "ui/tile/video_sub_widget.h"

#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vxtest;

namespace {

QImage solid(QColor colour)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(FramePaintTick, PicturesOfAllTilesRepaintInOnePass)
{
    AppTestEnv env;
    QWidget wall;
    wall.resize(640, 360);
    std::vector<VideoSubWidget*> surfaces;
    std::vector<std::unique_ptr<QSignalSpy>> painted;
    for (int i = 0; i < 16; ++i) {
        auto* surface = new VideoSubWidget(&wall);
        surface->setGeometry((i % 4) * 160, (i / 4) * 90, 160, 90);
        surfaces.push_back(surface);
    }
    wall.show();
    FramePaintTick& tick = FramePaintTick::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tick.waiting() == 0; }, 10000));
    QApplication::processEvents();
    for (VideoSubWidget* surface : surfaces)
        painted.push_back(std::make_unique<QSignalSpy>(surface, &VideoSubWidget::videoSurfacePainted));

    const uint64_t ticks = tick.ticks();
    const uint64_t repaints = tick.repaints();
    // Two pictures for every tile before the tick ends: each asks once.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 16; ++i)
            surfaces[i]->setMacVideoFrame(solid(QColor(10 * i, round == 0 ? 40 : 200, 90)));
    }
    EXPECT_EQ(16, tick.waiting());
    // A tile closed before the tick ends is left out.
    delete surfaces[5];
    surfaces[5] = nullptr;
    painted[5].reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return tick.ticks() > ticks; }, 10000));
    EXPECT_EQ(ticks + 1, tick.ticks());
    EXPECT_EQ(repaints + 15, tick.repaints());
    EXPECT_EQ(0, tick.waiting());
    for (int i = 0; i < 16; ++i) {
        if (surfaces[i] == nullptr)
            continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return painted[i]->count() > 0; }, 10000)) << i;
        // The newest picture is the one shown.
        EXPECT_EQ(qRgb(10 * i, 200, 90), surfaces[i]->grab().toImage().pixel(80, 45)) << i;
    }
}
