// The paint tick: the new pictures of many tiles repaint in one pass, each surface
// once however many pictures it received, and a surface deleted meanwhile is left out;
// pictures announced from the players' threads wake the interface thread once a tick.
#include "ui/tile/frame_paint_tick.h"

#include "ui/tile/video_sub_widget.h"

#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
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

// Players announce their pictures from their own threads: only the first
// announcement after a tick posts an event to the interface thread, and the tick
// takes each tile's picture once, however often it was announced meanwhile.
TEST(FramePaintTick, AnnouncedPicturesPostOnceATick)
{
    AppTestEnv env;
    FramePaintTick& tick = FramePaintTick::instance();
    PictureArrivals& arrivals = PictureArrivals::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tick.waiting() == 0; }, 10000));
    QApplication::processEvents();
    arrivals.takeAll(); // nothing left from earlier tests

    constexpr int kTiles = 16;
    std::vector<int> taken(kTiles, 0);
    std::vector<std::shared_ptr<PictureArrival>> tiles;
    for (int i = 0; i < kTiles; ++i)
        tiles.push_back(std::make_shared<PictureArrival>([&taken, i] { taken[i]++; }));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const uint64_t posts = arrivals.posts();
        const uint64_t announcements = arrivals.announcements();
        const uint64_t ticks = tick.ticks();
        // Four player threads announce every tile's picture three times while the
        // interface thread does not run.
        std::vector<std::thread> players;
        for (int t = 0; t < 4; ++t) {
            players.emplace_back([&tiles, t] {
                for (int n = 0; n < 3; ++n)
                    for (int i = t; i < kTiles; i += 4)
                        PictureArrivals::instance().announce(tiles[i]);
            });
        }
        for (std::thread& player : players)
            player.join();
        EXPECT_EQ(announcements + 3 * kTiles, arrivals.announcements());
        EXPECT_EQ(posts + 1, arrivals.posts());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tick.ticks() > ticks; }, 10000));
        for (int i = 0; i < kTiles; ++i)
            EXPECT_EQ(round, taken[i]) << i;
        EXPECT_EQ(0, arrivals.takeAll());
    }
}

// Players keep announcing while the interface thread runs the ticks that take their
// pictures: under ThreadSanitizer this runs the announcing and the taking threads
// together, over the queued call that wakes the tick.
TEST(FramePaintTick, PlayersAnnounceWhileTicksRun)
{
    AppTestEnv env;
    FramePaintTick& tick = FramePaintTick::instance();
    PictureArrivals& arrivals = PictureArrivals::instance();
    QApplication::processEvents();
    arrivals.takeAll();

    constexpr int kTiles = 4;
    constexpr int kTakes = 5;
    std::vector<int> taken(kTiles, 0); // interface thread only
    std::vector<std::shared_ptr<PictureArrival>> tiles;
    for (int i = 0; i < kTiles; ++i)
        tiles.push_back(std::make_shared<PictureArrival>([&taken, i] { taken[i]++; }));
    const uint64_t ticks = tick.ticks();
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int t = 0; t < kTiles; ++t) {
        players.emplace_back([&tiles, &stop, t] {
            while (!stop.load(std::memory_order_acquire)) {
                PictureArrivals::instance().announce(tiles[t]);
                std::this_thread::yield();
            }
        });
    }
    const bool each_taken = QTest::qWaitFor(
        [&] { return std::all_of(taken.begin(), taken.end(), [](int n) { return n >= kTakes; }); }, 60000);
    stop.store(true, std::memory_order_release);
    for (std::thread& player : players)
        player.join();
    EXPECT_TRUE(each_taken);
    // Each take came from a tick, and no tile was taken twice in one.
    EXPECT_GE(tick.ticks(), ticks + kTakes);
    for (int i = 0; i < kTiles; ++i)
        EXPECT_LE(taken[i], static_cast<int>(tick.ticks() - ticks)) << i;
    QApplication::processEvents();
    arrivals.takeAll();
}
