// The video wall offscreen, with tiles that only need an address (a closed loopback
// port): refused layouts, re-use and parking order, purges, closeAll, look-ups,
// wall-wide mute and badges, selection across parking, forwarded signals and the
// drop target's refusals.
#include "ui/wall/widget_manager.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/video_widget.h"

#include "app/device_data.h"
#include "tests/app/app_test_env.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vxtest;

namespace {

using vxtest::drainPlayers;

// Port 0 in the zeroed address makes the kernel pick a free port, which getsockname reads back in
// network byte order. The socket never listens and is closed here, so tiles get a well-formed
// address that no stream answers.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Builds a shown 800 x 600 wall for each test. The port is a member initialised before the
// constructor body, so it is known by the time the first layout asks for an address.
struct WallFixture {
    AppTestEnv env;
    DeviceData store;
    int port = closedPort();
    std::unique_ptr<WidgetManager> wall;
    WallFixture()
    {
        // The global must point to the store before the wall is constructed.
        g_pDevData = &store;
        wall = std::make_unique<WidgetManager>();
        wall->resize(800, 600);
        wall->show();
        // Delivers the pending resize and show events before a test looks at tile geometry or
        // visibility.
        QApplication::processEvents();
    }
    ~WallFixture()
    {
        // Tiles are deleted before their players are drained, and the global is cleared last,
        // while the store member still exists.
        wall.reset();
        drainPlayers();
        g_pDevData = nullptr;
    }
    // Streams are numbered from 1 but tiles from 0, so tile 16 plays url(17).
    QString url(int n) const { return QString("rtsp://127.0.0.1:%1/s%2").arg(port).arg(n); }
    // A rows × cols grid, row by row, the first `playing` zones on addresses url(1)...
    QList<LayoutZone> grid(int side, int playing) const
    {
        QList<LayoutZone> zones;
        for (int i = 0; i < side * side; ++i) {
            LayoutZone z;
            z.left = z.right = i % side;
            z.top = z.bottom = i / side;
            if (i < playing) {
                z.url = url(i + 1);
                z.ip = "127.0.0.1";
                z.port = port;
            }
            zones.append(z);
        }
        return zones;
    }
    void apply(int side, int playing, bool purge = false)
    {
        QList<LayoutZone> zones = grid(side, playing);
        wall->setLayout(side, side, zones, purge);
    }
    QList<VideoWidget*> visible() const
    {
        QList<VideoWidget*> tiles;
        for (int i = 0; i < wall->getWidgetNums(); ++i)
            tiles.append(wall->getWidget(i));
        return tiles;
    }
};

// Turns a tile into a replay, which is no direct live stream; the purge test uses it as the kind
// of tile that is not parked.
void playReplay(VideoWidget* tile, const QString& url)
{
    tile->setMediaInfo({.address = url, .host = "127.0.0.1", .port = 1, .replay = 1, .replayEnd = 1000});
}

// The p2p address makes the tile report a remote stream, which the wall parks without suspending.
void playRemote(VideoWidget* tile)
{
    tile->setMediaInfo({.address = "rtsp://p2p://agent-1/stream", .host = "p2p://agent-1"});
}

} // namespace

TEST(WidgetManager, StartsWithFourIdleTilesAndRefusesBadLayouts)
{
    WallFixture f;
    ASSERT_EQ(f.wall->getWidgetNums(), 4);
    EXPECT_EQ(f.wall->currentPresetLayout(), 4);
    // With every tile idle, the search gives the first zone.
    EXPECT_EQ(f.wall->getIdleWidget(), f.wall->getWidget(0));
    EXPECT_EQ(f.wall->getWidget(4), nullptr);
    EXPECT_EQ(f.wall->getWidget(-1), nullptr);
    // 800 x 600 split in two both ways gives cells of 400 x 300.
    EXPECT_EQ(f.wall->getWidget(0)->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(f.wall->getWidget(3)->geometry(), QRect(400, 300, 400, 300));

    QSignalSpy changed(f.wall.get(), &WidgetManager::layoutChanged);
    const QList<VideoWidget*> before = f.visible();
    f.wall->setLayoutMode(2);
    // All 65 zones fit the 9 x 9 grid, so their number is the only thing to refuse: one more than
    // the largest preset.
    QList<LayoutZone> tooMany = f.grid(9, 65);
    tooMany = tooMany.mid(0, 65);
    f.wall->setLayout(9, 9, tooMany, false);
    QList<LayoutZone> one = f.grid(1, 1);
    // The zone list is valid here, so the refusal can only come from the missing row or column.
    f.wall->setLayout(0, 1, one, false);
    f.wall->setLayout(1, 0, one, false);
    QList<LayoutZone> none;
    f.wall->setLayout(1, 1, none, false);
    EXPECT_EQ(changed.count(), 0);
    // A refused layout must leave the very same tiles in place, not equal new ones.
    EXPECT_EQ(f.visible(), before);

    // Each entry differs from the layout before it, so each must signal once. 8 and 25 get their
    // tiles although they are reported as preset 0.
    const std::vector<std::pair<int, int>> presets = {{8, 0}, {25, 0}, {32, 32}, {6, 6}, {64, 64}, {1, 1}};
    for (const auto& [count, expected] : presets) {
        f.wall->setLayoutMode(count);
        EXPECT_EQ(f.wall->getWidgetNums(), count);
        EXPECT_EQ(f.wall->currentPresetLayout(), expected) << count;
    }
    EXPECT_EQ(changed.count(), int(presets.size()));
    // The stretched wall re-applies the zone geometry.
    f.wall->setLayoutMode(9);
    f.wall->resize(900, 300);
    // Index 4 is the middle cell of the 3 x 3 grid: 900 / 3 = 300 wide and 300 / 3 = 100 high.
    EXPECT_EQ(f.wall->getWidget(4)->geometry(), QRect(300, 100, 300, 100));
}

TEST(WidgetManager, ParkingKeepsStreamsInOrder)
{
    WallFixture f;
    f.apply(3, 9);
    const QList<VideoWidget*> nine = f.visible();
    for (VideoWidget* t : nine)
        ASSERT_FALSE(t->source().address.isEmpty());

    f.wall->setLayoutMode(4);
    EXPECT_EQ(f.visible(), nine.mid(0, 4));
    ASSERT_EQ(f.wall->parkedWidgets(), nine.mid(4));
    // A parked tile stays a hidden child of the wall and keeps its address, but its player is
    // gone; that is what makes it cheap to keep and possible to resume.
    for (VideoWidget* t : f.wall->parkedWidgets()) {
        EXPECT_FALSE(t->isVisible());
        EXPECT_EQ(t->parentWidget(), f.wall.get());
        EXPECT_TRUE(t->openState().suspended);
        EXPECT_EQ(t->player(), nullptr);
    }
    EXPECT_EQ(f.wall->getIdleWidget(), nullptr); // parked tiles do not count

    // Back to 9: the four visible tiles park ahead of the older ones, so every
    // zone gets its old tile back; the suspended ones resume one per step.
    f.wall->setLayoutMode(9);
    EXPECT_EQ(f.visible(), nine);
    EXPECT_TRUE(f.wall->parkedWidgets().isEmpty());
    EXPECT_EQ(f.wall->resumeIntervalMs(), 100);
    // The layout change itself resumed the fifth tile, so step 5 starts with indexes 5 to 8
    // suspended. At step 9 all of them run but a step is still armed, and the wait after the loop
    // lets it end.
    for (int step = 5; step <= 9; ++step) {
        ASSERT_TRUE(f.wall->resumePending()) << step;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(nine[i]->openState().suspended, i >= step) << "step " << step << " tile " << i + 1;
        f.wall->resumeNextHiddenLocalStream();
    }
    for (VideoWidget* t : nine)
        EXPECT_FALSE(t->openState().suspended);
    // The armed step finds nothing more and ends the chain.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.wall->resumePending(); }, 5000));

    // 9 -> 16: new idle tiles fill zones 10-16.
    f.wall->setLayoutMode(16);
    EXPECT_EQ(f.visible().mid(0, 9), nine);
    // Zones 1 to 9 are busy, so the first idle tile is at index 9.
    EXPECT_EQ(f.wall->getIdleWidget(), f.wall->getWidget(9));
}

TEST(WidgetManager, ShrinkPurgeSavedViewPurgeAndCloseAll)
{
    WallFixture f;
    // Tiles 0 to 19 have addresses and 20 to 63 are idle.
    f.apply(8, 20);
    // A QPointer turns null when its tile is deleted, which tells a dropped tile from a parked one
    // without touching freed memory.
    QList<QPointer<VideoWidget>> tiles;
    for (VideoWidget* t : f.visible())
        tiles.append(t);
    // Indexes 17 and 18 change kind while 16 and 19 stay direct, so the tiles beyond zone 16 hold
    // a replay, a remote stream, two direct ones and idle ones.
    playReplay(tiles[17], f.url(18));
    playRemote(tiles[18]);
    ASSERT_FALSE(tiles[17]->openState().directLive);
    ASSERT_TRUE(tiles[18]->isRemoteStream());

    // 64 -> 16 without purging: the replay goes, direct and remote tiles stay parked.
    f.wall->setLayoutMode(16);
    EXPECT_TRUE(tiles[17].isNull());
    EXPECT_TRUE(tiles[20].isNull()); // idle tiles never park
    ASSERT_EQ(f.wall->parkedWidgets(), (QList<VideoWidget*> {tiles[16], tiles[18], tiles[19]}));
    EXPECT_TRUE(tiles[16]->openState().suspended);
    // Only direct streams are suspended by parking; the remote one goes on playing while hidden.
    EXPECT_FALSE(tiles[18]->openState().suspended);

    // Look-ups over visible and parked tiles.
    EXPECT_TRUE(f.wall->hasRemoteVideo());
    EXPECT_TRUE(f.wall->hasActiveVideo());
    const auto media = f.wall->liveMediaTiles();
    // Each entry pairs a zone number counted from 1 with its tile.
    ASSERT_EQ(media.size(), 16); // suspended and remote parked tiles are left out
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(media[i], qMakePair(i + 1, f.wall->getWidget(i)));
    EXPECT_EQ(f.wall->localRecordingTiles(), f.visible());
    // The tiles share one host and port, so the match is the first visible one; the other host
    // shows that the address is compared too.
    EXPECT_EQ(f.wall->getWidget("127.0.0.1", f.port), f.wall->getWidget(0));
    EXPECT_EQ(f.wall->getWidget("127.0.0.2", f.port), nullptr);
    int rows = 0, cols = 0;
    // Starts with one entry, so the size of 16 below proves that getLayout replaces the list and
    // does not append to it.
    QList<LayoutZone> read {LayoutZone()};
    f.wall->getLayout(rows, cols, read);
    ASSERT_EQ(read.size(), 16);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(read[2].url, f.url(3));
    EXPECT_EQ(read[2].port, f.port);
    EXPECT_EQ(read[2].left, 2);

    // A parked tile that resumes counts as parked (0).
    tiles[19]->resumeHiddenLocalStream();
    EXPECT_EQ(f.wall->liveMediaTiles().back(), qMakePair(0, tiles[19].data()));
    // Catches a hidden direct stream that was running again, not only those stopped when they were
    // parked.
    f.wall->suspendHiddenLocalStreams();
    EXPECT_TRUE(tiles[19]->openState().suspended);

    // A saved view: its first zone names a parked stream, its second one matches
    // nothing and gets a new tile although tiles are parked.
    QList<LayoutZone> view = f.grid(2, 0);
    // url(17) is the stream of tile 16, which is parked at this point, so zone 1 must get that
    // tile back.
    view[0].url = f.url(17);
    view[1].url = QString("rtsp://127.0.0.1:%1/other").arg(f.port);
    // Purging clears out the old wall: the visible tiles whose streams the view does not name are
    // deleted, and so is the parked remote one.
    f.wall->setLayout(2, 2, view, true);
    EXPECT_EQ(f.wall->getWidget(0), tiles[16]);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(tiles.contains(f.wall->getWidget(i))) << i;
    EXPECT_EQ(f.wall->getWidget(1)->source().address, view[1].url);
    EXPECT_TRUE(f.wall->getWidget(2)->source().address.isEmpty());
    // Only direct recording tiles survive a purge: none records here.
    EXPECT_TRUE(f.wall->parkedWidgets().isEmpty());
    EXPECT_TRUE(tiles[18].isNull());
    EXPECT_TRUE(tiles[0].isNull());

    // closeAll keeps a parked tile that still plays (remote), drops suspended ones.
    playRemote(f.wall->getWidget(2));
    QPointer<VideoWidget> remote = f.wall->getWidget(2);
    // The wall now holds tile 16, the unmatched stream, the remote tile and an idle one. Shrinking
    // to 1 parks the second and third and drops the idle one, so index 0 below is the suspended
    // direct stream.
    f.wall->setLayoutMode(1);
    ASSERT_EQ(f.wall->parkedWidgets().size(), 2);
    QPointer<VideoWidget> suspended = f.wall->parkedWidgets().at(0);
    ASSERT_TRUE(suspended->openState().suspended);
    f.wall->closeAll();
    EXPECT_TRUE(suspended.isNull());
    EXPECT_EQ(f.wall->parkedWidgets(), QList<VideoWidget*> {remote});
    EXPECT_FALSE(remote->source().address.isEmpty());
    // The visible tile is emptied but keeps its place on the wall.
    EXPECT_TRUE(f.wall->getWidget(0)->source().address.isEmpty());
    // Only the parked remote tile still plays, so this shows that hidden tiles count as active.
    EXPECT_TRUE(f.wall->hasActiveVideo());
    EXPECT_FALSE(f.wall->resumePending());
}

TEST(WidgetManager, DenseWallMutesNewDirectStreamsFromTheStart)
{
    WallFixture f;
    f.apply(2, 1);
    // The comparison case: on four zones a new direct stream starts with sound.
    EXPECT_FALSE(f.wall->getWidget(0)->audio().isMuted());
    // Leaves only the first stream on the wall, so the second address in the next layout is new
    // and opens while the wall already has 64 zones.
    f.wall->setLayoutMode(1);
    f.apply(8, 2); // above 32 zones: the new stream opens on a dense wall
    ASSERT_EQ(f.wall->getWidgetNums(), 64);
    EXPECT_EQ(f.wall->getWidget(1)->source().address, f.url(2));
    EXPECT_TRUE(f.wall->getWidget(1)->audio().isMuted());
}

TEST(WidgetManager, WallMuteOnChangeAndBadgesEveryTime)
{
    WallFixture f;
    f.apply(2, 4);
    f.wall->setLayoutMode(1); // three parked tiles
    ASSERT_EQ(f.wall->parkedWidgets().size(), 3);
    // Index 0 is the visible tile and 1 to 3 are parked. The checks below change indexes 0 and 3,
    // one of each kind.
    QList<VideoWidget*> all = f.visible() + f.wall->parkedWidgets();

    f.wall->setLiveAudioMuted(true);
    for (VideoWidget* t : all)
        EXPECT_TRUE(t->audio().isWallAudioMuted());
    // A second true does not reach the tiles again.
    all[0]->audio().setWallAudioMuted(false);
    // Set on the tiles directly, behind the wall's back, so a repeated push from the wall would
    // show as true again.
    all[3]->audio().setWallAudioMuted(false);
    f.wall->setLiveAudioMuted(true);
    EXPECT_FALSE(all[0]->audio().isWallAudioMuted());
    EXPECT_FALSE(all[3]->audio().isWallAudioMuted());
    // Going through false makes the next call a real change, which reaches every tile, parked ones
    // included.
    f.wall->setLiveAudioMuted(false);
    f.wall->setLiveAudioMuted(true);
    for (VideoWidget* t : all)
        EXPECT_TRUE(t->audio().isWallAudioMuted());

    // Badges follow the opposite rule: the same value is pushed again, so tiles that were changed
    // by hand fall back into line.
    f.wall->setInfoBadgesOnHover(true);
    all[0]->setInfoBadgesOnHover(false);
    all[3]->setInfoBadgesOnHover(false);
    f.wall->setInfoBadgesOnHover(true);
    for (VideoWidget* t : all)
        EXPECT_TRUE(t->openState().infoBadgesOnHover);

    // New tiles start with both.
    f.wall->setLayoutMode(9);
    // Covers both ways into a zone: four tiles that were already there or parked, and five created
    // for this layout.
    for (VideoWidget* t : f.visible()) {
        EXPECT_TRUE(t->audio().isWallAudioMuted());
        EXPECT_TRUE(t->openState().infoBadgesOnHover);
    }
}

TEST(WidgetManager, OneSelectedTileAcrossParking)
{
    WallFixture f;
    f.apply(2, 4);
    const QList<VideoWidget*> four = f.visible();
    // Calls the wall's slot directly; further down the tile's own signal must lead to the same
    // result.
    f.wall->slotWidgetSelecting(four[2]);
    EXPECT_EQ(f.wall->getSelectedWidget(), four[2]);
    f.wall->slotWidgetSelecting(four[2]); // already selected: nothing changes
    EXPECT_TRUE(four[2]->isSelected());

    // The selected tile parks and loses its selection; another one is selected.
    f.wall->setLayoutMode(1);
    EXPECT_FALSE(four[2]->isSelected());
    // The wall does not move the selection to another tile when the selected one parks.
    EXPECT_EQ(f.wall->getSelectedWidget(), nullptr);
    emit four[0]->widgetSelecting(four[0]);
    EXPECT_EQ(f.wall->getSelectedWidget(), four[0]);

    // Back to four: exactly one selected, the one that stayed visible.
    f.wall->setLayoutMode(4);
    ASSERT_EQ(f.visible(), four);
    // Counting over all four would catch the returning tile if it came back with its old
    // selection.
    int selected = 0;
    for (VideoWidget* t : four)
        selected += t->isSelected();
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(four[0]->isSelected());
}

TEST(WidgetManager, ForwardsTileSignalsWithTheTile)
{
    WallFixture f;
    f.apply(2, 1);
    // An idle tile is enough: the signals are emitted by hand, so forwarding needs no stream.
    VideoWidget* tile = f.wall->getWidget(1);
    QSignalSpy diag(f.wall.get(), &WidgetManager::liveDiagnosticChanged);
    QSignalSpy motion(f.wall.get(), &WidgetManager::motionAlertRequested);
    QSignalSpy playback(f.wall.get(), &WidgetManager::localPlaybackRequested);
    QSignalSpy reconnected(f.wall.get(), &WidgetManager::lanStreamReconnected);
    // The wall puts the tile in front of the tile's own arguments, so the key moves from position
    // 0 to 1 and the state from 2 to 3.
    emit tile->liveDiagnosticChanged("key", true, LiveDiagnostics::StateLive, LiveDiagnostics::IssueNone);
    emit tile->motionAlertRequested(tile);
    // This one is passed on without a tile, so the text stays at position 0.
    emit tile->localPlaybackRequested("camera");
    LiveWorkspace::Channel channel;
    channel.host = "127.0.0.1";
    channel.port = 80;
    emit tile->lanStreamReconnected(channel);
    ASSERT_EQ(diag.count(), 1);
    EXPECT_EQ(diag[0][0].value<VideoWidget*>(), tile);
    EXPECT_EQ(diag[0][1].toString(), "key");
    EXPECT_TRUE(diag[0][2].toBool());
    EXPECT_EQ(diag[0][3].value<LiveDiagnostics::State>(), LiveDiagnostics::StateLive);
    ASSERT_EQ(motion.count(), 1);
    EXPECT_EQ(motion[0][0].value<VideoWidget*>(), tile);
    ASSERT_EQ(playback.count(), 1);
    EXPECT_EQ(playback[0][0].toString(), "camera");
    ASSERT_EQ(reconnected.count(), 1);
    // Compares the keys, which stand for the channel that was sent.
    EXPECT_EQ(reconnected[0][0].value<LiveWorkspace::Channel>().key(), channel.key());
}

TEST(WidgetManager, DropTargetFindsTilesAndRefuses)
{
    WallFixture f;
    // Supplies a valid index to drop. It outlives the index made from it, so that index stays
    // valid through the test.
    QStandardItemModel model;
    model.appendRow(new QStandardItem("camera"));
    const QPersistentModelIndex index(model.index(0, 0));
    // The wall takes drops only while its window is active, so the accepted drops below cannot be
    // tested on a platform that never reports activation.
    f.wall->activateWindow();
    if (!QTest::qWaitForWindowActive(f.wall.get(), 3000))
        GTEST_SKIP() << "this platform reports no window activation; the Xvfb run covers it";
    QSignalSpy dropped(f.wall.get(), &WidgetManager::liveChannelDropped);

    // On the 2 x 2 wall of 800 x 600, x 200 is in the left column and y 450 in the lower row:
    // index 2, the third tile.
    const QPoint overTile3 = f.wall->mapToGlobal(QPoint(200, 450));
    EXPECT_EQ(f.wall->liveDropTileAt(overTile3), f.wall->getWidget(2));
    EXPECT_EQ(f.wall->liveDropTileAt(f.wall->mapToGlobal(QPoint(900, 10))), nullptr); // outside the wall
    // The position is good, so only the invalid index can be the reason that nothing is dropped.
    f.wall->dropLiveChannelAt(overTile3, QPersistentModelIndex());
    EXPECT_EQ(dropped.count(), 0);
    f.wall->dropLiveChannelAt(overTile3, index);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].value<VideoWidget*>(), f.wall->getWidget(2));

    // An inspection preview takes no drop.
    f.wall->getWidget(2)->setInspectionPreview();
    EXPECT_EQ(f.wall->liveDropTileAt(overTile3), nullptr);
    // The refusal belongs to that one tile. Its neighbour still answers at this point, which the
    // pop-up and window cases below use again so that only their own condition differs.
    EXPECT_EQ(f.wall->liveDropTileAt(f.wall->mapToGlobal(QPoint(600, 450))), f.wall->getWidget(3));

    // An open pop-up menu.
    QMenu menu;
    menu.addAction("item");
    menu.popup(f.wall->mapToGlobal(QPoint(700, 50)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 3000));
    EXPECT_EQ(f.wall->liveDropTileAt(f.wall->mapToGlobal(QPoint(600, 450))), nullptr);
    menu.close();
    // Without this wait a menu still closing could cause the refusal that the next case puts down
    // to the other window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 3000));

    // Another window active.
    QWidget other;
    other.setGeometry(0, 0, 50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 3000));
    EXPECT_EQ(f.wall->liveDropTileAt(f.wall->mapToGlobal(QPoint(600, 450))), nullptr);
    f.wall->dropLiveChannelAt(f.wall->mapToGlobal(QPoint(600, 450)), index);
    // Index and position are both valid here, yet the count stays at 1: the drop itself makes the
    // same checks as the look-up.
    EXPECT_EQ(dropped.count(), 1);
}
