// The video wall on the RTSP test server: layout changes move playing tiles
// without touching their streams, and parked tiles close their connections and
// come back one resume step at a time.
#include "ui/wall/widget_manager.h"

#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"

#include "app/device_data.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace vxtest;

namespace {

// An upper limit only: the waits return as soon as their condition holds.
constexpr int kWaitMs = 60000;

using vxtest::drainPlayers;

// Rereads the whole log and counts the lines that contain the event text, so the match depends on
// the exact spacing after the colon. A log that cannot be opened counts as 0.
int countEvents(const std::string& path, const std::string& event)
{
    std::ifstream in(path);
    int n = 0;
    const std::string needle = "\"event\": \"" + event + "\"";
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

// Startup sits in start() and not in a constructor so that a test can assert on a server that
// fails to start.
struct StreamWall {
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    std::string log;
    std::unique_ptr<WidgetManager> wall;
    std::map<VideoWidget*, int> painted;

    bool start()
    {
        // Set before the wall is built, so the wall and its tiles find the store from their first
        // moment.
        g_pDevData = &store;
        log = env.root().toStdString() + "/rtsp.jsonl";
        if (!server.start("rtsp_server.py", {"--wall-mounts", "--log", log}))
            return false;
        wall = std::make_unique<WidgetManager>();
        wall->resize(960, 540);
        wall->show();
        return true;
    }
    ~StreamWall()
    {
        // The wall and its tiles go first, then their players are drained, and only then is the
        // global pointer cleared. The store and the server are members, so they outlive this whole
        // body.
        wall.reset();
        drainPlayers();
        g_pDevData = nullptr;
    }
    // A side × side grid whose first `playing` zones show /wall/1 ...
    void apply(int side, int playing)
    {
        QList<LayoutZone> zones;
        for (int i = 0; i < side * side; ++i) {
            LayoutZone z;
            z.left = z.right = i % side;
            z.top = z.bottom = i / side;
            if (i < playing) {
                z.url = QString("rtsp://127.0.0.1:%1/wall/%2").arg(server.port()).arg(i + 1);
                z.ip = "127.0.0.1";
                z.port = server.port();
            }
            zones.append(z);
        }
        // The last argument is the purge flag; false lets streams that lose their zone park.
        wall->setLayout(side, side, zones, false);
        for (int i = 0; i < playing; ++i) {
            VideoWidget* tile = wall->getWidget(i);
            // Connected after setLayout, because the tiles for the zones exist only then. The tile
            // is also the context object, which ends the connection when the tile is deleted. A
            // second apply on the same tiles would count each paint twice, so the tests call it
            // once.
            QObject::connect(tile->surface(), &VideoSubWidget::videoSurfacePainted, tile, [this, tile] {
                ++painted[tile];
            });
        }
    }
    bool allLive(const QList<VideoWidget*>& tiles)
    {
        // The wait runs the event loop, which the streams need to make progress. A live state
        // alone is not enough: a frame must have arrived too.
        return QTest::qWaitFor([&] {
            for (VideoWidget* t : tiles) {
                if (t->diagnosis().state != LiveDiagnostics::StateLive || t->surface()->frameImage().isNull())
                    return false;
            }
            return true;
        }, kWaitMs);
    }
    // Every tile paints new frames from now on.
    bool keepPainting(const QList<VideoWidget*>& tiles)
    {
        // A snapshot to compare with. Each tile must paint at least three more times, so one that
        // stood at 10 passes at 13; a single late repaint does not count as a running stream.
        std::map<VideoWidget*, int> before = painted;
        return QTest::qWaitFor([&] {
            for (VideoWidget* t : tiles) {
                if (painted[t] <= before[t] + 2)
                    return false;
            }
            return true;
        }, kWaitMs);
    }
    QList<VideoWidget*> visible() const
    {
        QList<VideoWidget*> tiles;
        for (int i = 0; i < wall->getWidgetNums(); ++i)
            tiles.append(wall->getWidget(i));
        return tiles;
    }
};

} // namespace

TEST(WidgetManagerStream, FourToNineToFourKeepsTheStreams)
{
    StreamWall w;
    ASSERT_TRUE(w.start());
    w.apply(2, 4);
    const QList<VideoWidget*> four = w.visible();
    ASSERT_TRUE(w.allLive(four));
    QList<CVideoPlayer*> players;
    QList<uint64_t> attempts;
    for (VideoWidget* t : four) {
        players.append(t->player());
        // The sample is optional, so it is checked before being dereferenced.
        ASSERT_TRUE(t->liveMediaSample().has_value());
        attempts.append(t->liveMediaSample()->openAttempts);
    }
    const int sessions = countEvents(w.log, "session");
    EXPECT_EQ(sessions, 4);

    // Created after the first layout, so it counts only the mode change below.
    QSignalSpy changed(w.wall.get(), &WidgetManager::layoutChanged);
    w.wall->setLayoutMode(9);
    EXPECT_EQ(changed.count(), 1);
    // Growing keeps the four tiles in their zones and fills the rest with idle ones, which is why
    // shrinking again leaves nothing to park.
    EXPECT_EQ(w.visible().mid(0, 4), four);
    for (int i = 4; i < 9; ++i)
        EXPECT_TRUE(w.wall->getWidget(i)->source().address.isEmpty()) << i;
    ASSERT_TRUE(w.keepPainting(four));

    w.wall->setLayoutMode(4);
    EXPECT_EQ(w.visible(), four);
    EXPECT_TRUE(w.wall->parkedWidgets().isEmpty());
    for (int i = 0; i < 4; ++i) {
        // The same player with the same number of open attempts means the stream was neither
        // replaced nor reopened inside its player.
        EXPECT_EQ(four[i]->player(), players[i]) << i;
        EXPECT_EQ(four[i]->liveMediaSample()->openAttempts, attempts[i]) << i;
        EXPECT_TRUE(four[i]->isVisible());
    }
    ASSERT_TRUE(w.keepPainting(four));
    // The server's side of the same claim: no new session and no close during either change.
    EXPECT_EQ(countEvents(w.log, "session"), sessions);
    EXPECT_EQ(countEvents(w.log, "close"), 0);
}

TEST(WidgetManagerStream, NineToFourParksAndSuspendsThenResumesOneByOne)
{
    StreamWall w;
    ASSERT_TRUE(w.start());
    w.apply(3, 9);
    const QList<VideoWidget*> nine = w.visible();
    ASSERT_TRUE(w.allLive(nine));
    QList<CVideoPlayer*> players;
    for (VideoWidget* t : nine)
        players.append(t->player());

    // Created once all nine are live, so what it records comes from the shrink.
    QSignalSpy diag(w.wall.get(), &WidgetManager::liveDiagnosticChanged);
    w.wall->setLayoutMode(4);
    EXPECT_EQ(w.visible(), nine.mid(0, 4));
    ASSERT_EQ(w.wall->parkedWidgets(), nine.mid(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nine[i]->player(), players[i]);
    for (VideoWidget* t : nine.mid(4)) {
        EXPECT_FALSE(t->isVisible());
        EXPECT_TRUE(t->openState().suspended);
        EXPECT_EQ(t->player(), nullptr);
    }
    // State 0 for each parked tile, carried with the tile.
    QList<VideoWidget*> stopped;
    // Argument 0 is the tile and argument 3 the state. Collecting in signal order lets the
    // comparison below check the parking order as well.
    for (const QList<QVariant>& args : diag) {
        if (args.at(3).value<LiveDiagnostics::State>() == LiveDiagnostics::StateNone)
            stopped.append(args.at(0).value<VideoWidget*>());
    }
    EXPECT_EQ(stopped, nine.mid(4));
    // Their connections close on the server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return countEvents(w.log, "close") >= 5; }, kWaitMs));
    // Taken after the closes, as the base for counting the sessions that resuming opens.
    const int sessions = countEvents(w.log, "session");

    // Back to 9: the same tiles in the same zones; the test steps the resume chain.
    w.wall->setLayoutMode(9);
    EXPECT_EQ(w.visible(), nine);
    EXPECT_EQ(w.wall->resumeIntervalMs(), 100);
    for (int step = 5; step <= 9; ++step) {
        // The tiles before this step resumed, the rest wait.
        ASSERT_TRUE(w.wall->resumePending()) << step;
        // The change to 9 has already resumed the fifth tile, so at step 5 only indexes 5 to 8 are
        // still suspended, and each call below frees one more. Nothing in this loop runs the event
        // loop, so the 100 ms timer cannot take a step of its own.
        for (int i = 4; i < 9; ++i)
            EXPECT_EQ(nine[i]->openState().suspended, i >= step) << "step " << step << " tile " << i + 1;
        if (step < 9)
            w.wall->resumeNextHiddenLocalStream();
    }
    ASSERT_TRUE(w.allLive(nine));
    // One new session for each of the five resumed tiles; the four that stayed visible opened
    // none.
    EXPECT_EQ(countEvents(w.log, "session"), sessions + 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nine[i]->player(), players[i]);
    ASSERT_TRUE(w.keepPainting(nine));
}
