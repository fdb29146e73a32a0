// Live streams on the main window's tiles against the camera simulator and the
// RTSP test server: main or sub stream by tile count, selecting a tile that already
// shows a channel, growing the layout (and refusing past 64 tiles), Play all in
// device-list order at its spacing, Stop all, a layout change ending Play all, the
// main or sub choice that Play all reopens, and a stale drop. Order and spacing are
// read from the steps the pacing stamped itself. Tiles that only need to be in use
// point at a closed loopback port.
#include "ui/devices/device_list_controller.h"
#include "ui/live/live_open_pacing.h"
#include "ui/live/remote_stream_choice.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "media/player/video_player.h"
#include "ui/devices/device_tree.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_opener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Upper bound for each wait, not a delay: qWaitFor returns as soon as its condition holds, so a
// passing run rarely spends this long.
constexpr int kWaitMs = 20000;

using vxtest::drainPlayers;

// The window with its wall, one RTSP server and cameras read into the store.
struct LiveFixture {
    // Members are destroyed in reverse order, so the cameras and the server go before env, which
    // holds the device store. The window is gone by then, because the destructor body resets it
    // first.
    WindowTestEnv env;
    PeerProcess server;
    std::vector<std::unique_ptr<CameraSim>> sims;
    std::unique_ptr<OnvifClient> window;

    // The window takes no pacing argument, so the pacing reaches it through the shared defaults,
    // which must be set before the window is built. A test therefore has to fill in its pacing
    // before it creates the fixture.
    explicit LiveFixture(const LiveOpenPacing& pacing = LiveOpenPacing())
    {
        LiveOpenPacing::defaults() = pacing;
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
    }
    // Streams are stopped while the window still exists, then the window goes. All of this runs in
    // the body, so the store, the server and the cameras are still there for players that are
    // shutting down.
    ~LiveFixture()
    {
        if (window) {
            window->slotStopAll();
            window->close();
            window.reset();
        }
        drainPlayers();
        // The defaults outlive the fixture. Without this reset, a 60000 ms spacing set by one test
        // would carry over into the next one in the same process.
        LiveOpenPacing::defaults() = LiveOpenPacing();
    }
    // Must succeed before addCamera, which builds the camera's stream address from the port of
    // this server.
    bool startServer()
    {
        return server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"});
    }
    // A camera with channels video sources (0: the single-source camera) in the store.
    ONVIF_DEVICE_EX* addCamera(int channels)
    {
        auto sim = std::make_unique<CameraSim>();
        // The text {profile} goes to the simulator as it stands. The addresses the tests see end
        // in the profile name instead, such as /Profile_2_1.
        std::vector<std::string> extra = {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"};
        if (channels > 0) {
            extra.push_back("--channels");
            extra.push_back(std::to_string(channels));
        }
        // On a failed start the local unique_ptr ends the simulator and nothing reaches the store,
        // so callers check the result against null.
        if (!sim->start("none", "admin", "admin", extra))
            return nullptr;
        ONVIF_DEVICE_EX* device = addSimDevice(env.store, *sim);
        // The same pair that startServer hands to the RTSP server, which is started with digest
        // authentication.
        if (device != nullptr)
            onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
        // The simulator is kept even if no device came back, so it runs until the fixture ends.
        // Moving the pointer does not move the object itself.
        sims.push_back(std::move(sim));
        QApplication::processEvents();
        return device;
    }
    WidgetManager* wall() const { return window->widgetManager(); }
    // Rows from this model belong to the tree. Calls on the store's DeviceModel need them mapped
    // through deviceTree()->deviceIndex() first, as the tests do.
    QAbstractItemModel* treeModel() const { return window->deviceTree()->model(); }
    QModelIndex deviceRow(int row) const { return treeModel()->index(row, 0); }
    QModelIndex channelRow(int device, int channel) const { return treeModel()->index(channel, 0, deviceRow(device)); }
    // A tile counts as soon as its source has an address, whether or not a picture ever arrives.
    // Tiles filled by occupy therefore count too.
    int tilesInUse() const
    {
        int used = 0;
        for (int i = 0; i < wall()->getWidgetNums(); ++i)
            used += wall()->getWidget(i)->source().address.isEmpty() ? 0 : 1;
        return used;
    }
    // Puts idle tiles in use with a stream nobody serves.
    void occupy(int count)
    {
        // Fills the lowest idle tiles and skips those in use. If the wall runs out first, fewer
        // than count are filled and nothing reports it, so a test that depends on the number
        // checks tilesInUse.
        for (int i = 0; i < wall()->getWidgetNums() && count > 0; ++i) {
            VideoWidget* tile = wall()->getWidget(i);
            if (!tile->source().address.isEmpty())
                continue;
            // The /idle ending marks these tiles: tests use it to tell them from camera streams,
            // both on the wall and in the recorded close steps.
            tile->setMediaInfo({.address = QStringLiteral("rtsp://127.0.0.1:%1/idle").arg(freeLoopbackPort()),
                .host = QStringLiteral("127.0.0.1"), .port = 80, .explicitAddress = true});
            --count;
        }
    }
    // Counts prompts whose title matches exactly. It reads env.prompts, so a test that installs
    // its own prompt handler has to keep appending to that list.
    int questions(const QString& title) const
    {
        int n = 0;
        for (const PromptRequest& prompt : env.prompts)
            n += prompt.title == title ? 1 : 0;
        return n;
    }
};

TEST(LiveOpen, MainOnFourTilesSubOnSixAndReselect)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera(2);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(f.treeModel()->rowCount(f.deviceRow(0)), 2);
    ASSERT_EQ(f.wall()->getWidgetNums(), 4);

    struct Case {
        int layout;
        int channel;
        const char* profile;
        StreamKind kind;
        QSize picture;
    };
    // In these names the first number is the channel counted from 1, the second is 1 for main and
    // 2 for sub. Channel index 1 on six tiles thus gives Profile_2_2.
    const Case cases[] = {
        {4, 0, "Profile_1_1", StreamKind::Main, QSize(640, 360)},
        {6, 1, "Profile_2_2", StreamKind::Sub, QSize(320, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The layout is set before the double-click because the stream kind follows the tile count
        // at the time of opening.
        f.wall()->setLayoutMode(c.layout);
        const int before = f.tilesInUse();
        f.window->slotDevDoubleClicked(f.channelRow(0, c.channel));
        ASSERT_EQ(f.tilesInUse(), before + 1);
        const QString source = f.env.store.deviceModel->videoSourceToken(
            f.window->deviceTree()->deviceIndex(f.channelRow(0, c.channel)));
        // The tile is looked up by device and video source, not by position, so the check holds
        // wherever the opener placed the channel.
        VideoWidget* tile = f.window->liveOpener()->findLiveChannelTile(device, source);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(f.wall()->getSelectedWidget(), tile);
        EXPECT_EQ(tile->source().shown.kind, c.kind);
        EXPECT_TRUE(tile->source().address.endsWith(QLatin1Char('/') + QLatin1String(c.profile)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
        // The live state and the first picture are waited for separately; the decoded size is
        // compared only once both are there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->surface()->frameImage().isNull(); }, kWaitMs));
        ASSERT_NE(tile->player(), nullptr);
        EXPECT_EQ(QSize(tile->player()->getVideoWidth(), tile->player()->getVideoHeight()), c.picture);
    }

    // The first channel plays already: a double-click selects its tile, opens nothing.
    const int used = f.tilesInUse();
    // The loop leaves the second channel's tile selected. Clearing the selection makes sure that
    // the tile found below was selected by this double-click.
    f.wall()->slotWidgetSelecting(nullptr);
    f.window->slotDevDoubleClicked(f.channelRow(0, 0));
    EXPECT_EQ(f.tilesInUse(), used);
    ASSERT_NE(f.wall()->getSelectedWidget(), nullptr);
    // Still the main stream although the wall now has six tiles: selecting a channel that already
    // plays does not reopen it by the current tile count.
    EXPECT_TRUE(f.wall()->getSelectedWidget()->source().address.endsWith(QLatin1String("/Profile_1_1")));
    // A device row with channel rows only expands or collapses.
    const bool expanded = f.window->deviceTree()->isExpanded(f.deviceRow(0));
    f.window->slotDevDoubleClicked(f.deviceRow(0));
    // Compared with the state read before, so the check works whether the row started expanded or
    // collapsed.
    EXPECT_NE(f.window->deviceTree()->isExpanded(f.deviceRow(0)), expanded);
    EXPECT_EQ(f.tilesInUse(), used);
}

// A one-channel camera (a device row without channel rows) goes to the tile that
// already shows it, else to a free tile, else to the selected tile; another
// camera's tile is never taken while a free one exists.
TEST(LiveOpen, CameraRowOpensOnItsTileElseFreeElseSelected)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* first = f.addCamera(0);
    ONVIF_DEVICE_EX* other = f.addCamera(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(f.treeModel()->rowCount(f.deviceRow(0)), 0);
    ASSERT_EQ(f.wall()->getWidgetNums(), 4);
    // Builds the channel key this device would have for the tile's own source and compares it with
    // the tile's key, so the result depends on the device. A tile without a valid channel shows
    // nothing.
    auto shows = [](const VideoWidget* tile, const ONVIF_DEVICE_EX* device) {
        const LiveWorkspace::Channel channel = tile->workspaceChannel();
        return channel.isValid() && channel.key() == LiveWorkspace::channelFor(device, channel.source).key();
    };

    struct Case {
        const char* name;
        int firstOn;   // tile already showing the camera, or -1
        int otherOn;   // tile showing the other camera
        int busy;      // further tiles put in use
        int selected;
        int expected;  // tile showing the camera afterwards
        int newTiles;  // tiles that came into use
    };
    // In "wall full" the other camera holds tile 0 and three idle streams fill tiles 1 to 3. With
    // tile 2 selected, the camera replaces that stream, so the count stays at 4. In "free tile"
    // the selected tile 0 belongs to the other camera, and the camera goes to tile 1 instead.
    const Case cases[] = {
        {"already shown", 3, 0, 0, 0, 3, 0},
        {"free tile", -1, 0, 0, 0, 1, 1},
        {"wall full", -1, 0, 3, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.window->slotStopAll();
        ASSERT_EQ(f.tilesInUse(), 0);
        // Both cameras are put on their fixed tiles before occupy runs, since occupy takes the
        // lowest tiles still idle and could otherwise claim them.
        ASSERT_TRUE(f.window->liveOpener()->playDeviceOnWidget(f.wall()->getWidget(c.otherOn), other, QString()));
        if (c.firstOn >= 0) {
            ASSERT_TRUE(f.window->liveOpener()->playDeviceOnWidget(f.wall()->getWidget(c.firstOn), first, QString()));
        }
        f.occupy(c.busy);
        f.wall()->slotWidgetSelecting(f.wall()->getWidget(c.selected));
        const int before = f.tilesInUse();
        const QString otherAddress = f.wall()->getWidget(c.otherOn)->source().address;

        f.window->slotDevDoubleClicked(f.deviceRow(0));

        EXPECT_EQ(f.tilesInUse(), before + c.newTiles);
        // Counting over the whole wall catches a second copy of the camera, which a look at the
        // expected tile alone would miss.
        int showing = 0;
        for (int i = 0; i < f.wall()->getWidgetNums(); ++i)
            showing += shows(f.wall()->getWidget(i), first) ? 1 : 0;
        EXPECT_EQ(showing, 1) << "the camera shows on exactly one tile";
        EXPECT_TRUE(shows(f.wall()->getWidget(c.expected), first));
        EXPECT_EQ(f.wall()->getSelectedWidget(), f.wall()->getWidget(c.expected));
        // If a case ever expects the camera on the other camera's tile, that tile is meant to
        // change, so the untouched check is left out for it.
        if (c.expected != c.otherOn) {
            EXPECT_TRUE(shows(f.wall()->getWidget(c.otherOn), other));
            EXPECT_EQ(f.wall()->getWidget(c.otherOn)->source().address, otherAddress);
        }
    }
}

// A tile's badge names the camera and the channel, as the device tree does; a
// one-channel camera is named once.
TEST(LiveOpen, BadgeNamesCameraAndChannel)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    ASSERT_NE(f.addCamera(2), nullptr);
    ASSERT_NE(f.addCamera(0), nullptr);
    DeviceModel* model = f.env.store.deviceModel;
    // Takes a tree row, maps it to the store's model and returns the name shown there, so the
    // expected badges come from the same source as the tree's names.
    auto name = [&](const QModelIndex& row) { return model->deviceRowName(f.window->deviceTree()->deviceIndex(row)); };
    const QString recorder = name(f.deviceRow(0));
    const QString camera = name(f.deviceRow(1));
    ASSERT_FALSE(recorder.isEmpty());
    ASSERT_FALSE(camera.isEmpty());

    struct Case {
        const char* name;
        // A plain QModelIndex is valid only while the model keeps its rows, so nothing in the loop
        // may add or remove devices.
        QModelIndex row;
        QString badge;
    };
    const Case cases[] = {
        {"first channel", f.channelRow(0, 0), recorder + QStringLiteral(" / ") + name(f.channelRow(0, 0))},
        {"second channel", f.channelRow(0, 1), recorder + QStringLiteral(" / ") + name(f.channelRow(0, 1))},
        {"one-channel camera", f.deviceRow(1), camera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = f.tilesInUse();
        f.window->slotDevDoubleClicked(c.row);
        ASSERT_EQ(f.tilesInUse(), before + 1);
        // Opening a channel also selects its tile, which is how the new tile is found here.
        VideoWidget* tile = f.wall()->getSelectedWidget();
        ASSERT_NE(tile, nullptr);
        // The badge is found by object name and read through its accessible name, so the test does
        // not depend on the badge's class.
        const QWidget* badge = tile->surface()->findChild<QWidget*>(QStringLiteral("liveChannelName"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->accessibleName(), c.badge);
    }
}

TEST(LiveOpen, FullWallAsksForMoreTilesAndStopsAtSixtyFour)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    ASSERT_NE(f.addCamera(2), nullptr);
    f.wall()->setLayoutMode(9);
    f.occupy(9);
    ASSERT_EQ(f.tilesInUse(), 9);

    // The handler captures this by reference: assigning a new value later changes the reply
    // without installing another handler.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    Prompt::setHandler([&](const PromptRequest& request) {
        f.env.prompts.append(request);
        // Only boxes that offer Yes get the chosen answer; plain notices, such as the one for the
        // 64-tile limit, are closed with Ok.
        return request.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
    });
    f.window->slotDevDoubleClicked(f.channelRow(0, 0));
    ASSERT_EQ(f.questions(QStringLiteral("Open more live channels")), 1);
    EXPECT_EQ(f.env.prompts.back().text,
        QStringLiteral("There are not enough free tiles. Switch to a 16-tile layout without closing the current streams?"));
    EXPECT_EQ(f.env.prompts.back().defaultButton, QMessageBox::Yes);
    EXPECT_EQ(f.wall()->getWidgetNums(), 9);
    EXPECT_EQ(f.tilesInUse(), 9);
    // The open was dropped: a later device read does not bring it back.
    emit f.window->getDevInfoFinished(f.env.store.deviceModel->getOrgData(
                                          f.window->deviceTree()->deviceIndex(f.deviceRow(0))),
        true);
    QApplication::processEvents();
    EXPECT_EQ(f.tilesInUse(), 9);

    answer = QMessageBox::Yes;
    f.window->slotDevDoubleClicked(f.channelRow(0, 0));
    EXPECT_EQ(f.wall()->getWidgetNums(), 16);
    EXPECT_EQ(f.tilesInUse(), 10);
    // Index 9 is the first tile added by the larger layout, as the nine idle streams keep tiles 0
    // to 8. With 16 tiles the channel opens on its sub stream.
    EXPECT_EQ(f.wall()->getWidget(9)->source().shown.kind, StreamKind::Sub);

    // 10 in use + 55 = 65 tiles: the limit box, nothing changes.
    f.env.prompts.clear();
    EXPECT_FALSE(f.window->liveOpener()->ensureFreeLiveTiles(55, true));
    ASSERT_EQ(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].title, QStringLiteral("Not enough live tiles"));
    EXPECT_EQ(f.env.prompts[0].text, QStringLiteral("A live layout can show up to 64 tiles. Open fewer channels at a time."));
    EXPECT_EQ(f.wall()->getWidgetNums(), 16);
    // 54 more fit in 64 without a question when not asked.
    EXPECT_TRUE(f.window->liveOpener()->ensureFreeLiveTiles(54, false));
    EXPECT_EQ(f.wall()->getWidgetNums(), 64);
    // Making room only changes the layout; the new tiles stay idle until something is opened on
    // them.
    EXPECT_EQ(f.tilesInUse(), 10);
}

// Runs Play all to its end; the steps are those its pacing stamped itself.
QList<LivePacingStep> runPlayAll(LiveFixture& f)
{
    // Play all goes on after this call returns, driven by timers. The wait below runs the event
    // loop that lets them fire.
    f.window->slotPlayAll();
    // EXPECT is used because ASSERT macros cannot be used in a function that returns a value.
    // Callers repeat the check with ASSERT so that they stop after a timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window->liveOpener()->playAllRunning(); }, kWaitMs));
    // Callers that look at the steps set recordSteps in their pacing before building the fixture.
    return f.window->liveOpener()->livePacingSteps();
}

// Each start follows the one before by the spacing at least: the pacing timers
// are precise, so they never fire early.
void expectSpacedStarts(const QList<LivePacingStep>& steps, LivePacingStep::Kind kind, int spacingMs)
{
    // Points at the last step of the wanted kind. Steps of other kinds are skipped, so a close
    // between two opens does not shorten the measured gap.
    const LivePacingStep* previous = nullptr;
    for (const LivePacingStep& step : steps) {
        if (step.kind != kind)
            continue;
        // The first start has nothing to be measured against. Only a lower bound is checked, so a
        // slow machine cannot fail it: with a spacing of 30, starts at 100 and 130 pass, as would
        // 100 and 400, but 100 and 129 fail.
        if (previous != nullptr) {
            EXPECT_GE(step.atMs - previous->atMs, spacingMs) << step.address.toStdString();
        }
        previous = &step;
    }
}

TEST(LiveOpen, PlayAllReopensInDeviceListOrder)
{
    LiveOpenPacing fast;
    fast.resetCloseMs = 1;
    fast.startSpacingMs = 30;
    fast.idleBatchMs = 1;
    fast.recordSteps = true;
    LiveFixture f(fast);
    ASSERT_TRUE(f.startServer());
    // The order of these two calls fixes the device list: the two-channel camera is row 0, the
    // single-source one row 1.
    ASSERT_NE(f.addCamera(2), nullptr);
    ASSERT_NE(f.addCamera(0), nullptr);
    f.occupy(2);

    const QList<LivePacingStep> steps = runPlayAll(f);
    ASSERT_FALSE(f.window->liveOpener()->playAllRunning());
    EXPECT_TRUE(f.window->findChild<QPushButton*>(QStringLiteral("btnPlayAll"))->isEnabled());
    // Two closes first, one at a time, then three opens in device-list order.
    ASSERT_EQ(steps.size(), 5);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(steps[i].kind, LivePacingStep::PlayAllClose);
        EXPECT_EQ(steps[i].tile, i);
        EXPECT_TRUE(steps[i].address.endsWith(QLatin1String("/idle"))) << steps[i].address.toStdString();
    }
    // Both channels of the first camera come before the second camera. Three channels on four
    // tiles get their main streams.
    const char* order[] = {"/Profile_1_1", "/Profile_2_1", "/Profile_1"};
    for (int i = 0; i < 3; ++i) {
        // Steps 0 and 1 are the closes, so open i is step 2 + i. Tile numbers start again at 0,
        // because the closes freed the first two tiles.
        const LivePacingStep& step = steps[2 + i];
        EXPECT_EQ(step.kind, LivePacingStep::PlayAllOpen);
        EXPECT_EQ(step.tile, i);
        EXPECT_TRUE(step.address.endsWith(QLatin1String(order[i]))) << step.address.toStdString();
        EXPECT_EQ(f.wall()->getWidget(i)->source().address, step.address);
    }
    expectSpacedStarts(steps, LivePacingStep::PlayAllOpen, fast.startSpacingMs);
    // The two idle streams are not reopened: only the three camera channels remain.
    EXPECT_EQ(f.tilesInUse(), 3);
}

TEST(LiveOpen, PlayAllKeepsItsSpacingOfTheDefaults)
{
    LiveOpenPacing defaults; // 250 ms between starts
    // The literal 250 is used again at the end, so a changed default fails here first, where the
    // cause is plain.
    ASSERT_EQ(defaults.startSpacingMs, 250);
    defaults.recordSteps = true;
    LiveFixture f(defaults);
    ASSERT_TRUE(f.startServer());
    ASSERT_NE(f.addCamera(2), nullptr);
    const QList<LivePacingStep> steps = runPlayAll(f);
    // No tile was in use, so there are no close steps, only one open for each of the two channels.
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].kind, LivePacingStep::PlayAllOpen);
    EXPECT_EQ(steps[1].kind, LivePacingStep::PlayAllOpen);
    EXPECT_TRUE(steps[0].address.endsWith(QLatin1String("/Profile_1_1"))) << steps[0].address.toStdString();
    EXPECT_TRUE(steps[1].address.endsWith(QLatin1String("/Profile_2_1"))) << steps[1].address.toStdString();
    expectSpacedStarts(steps, LivePacingStep::PlayAllOpen, 250);
}

TEST(LiveOpen, StopAllAndLayoutChangeEndPlayAll)
{
    LiveOpenPacing slow;
    slow.resetCloseMs = 1;
    // Longer than kWaitMs as well, so none of the waits below can run into the second start.
    slow.startSpacingMs = 60000; // the second start never comes on its own
    LiveFixture f(slow);
    ASSERT_TRUE(f.startServer());
    ASSERT_NE(f.addCamera(2), nullptr);
    f.occupy(3);

    f.window->slotPlayAll();
    ASSERT_TRUE(f.window->liveOpener()->playAllRunning());
    EXPECT_FALSE(f.window->findChild<QPushButton*>(QStringLiteral("btnPlayAll"))->isEnabled());
    // Waits for the middle of Play all: the three idle streams are closed and the first channel is
    // on tile 0, while the second is still to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.tilesInUse() == 1 && !f.wall()->getWidget(0)->source().address.endsWith(
                                                                           QLatin1String("/idle")); },
        kWaitMs));
    f.window->slotStopAll();
    // Checked without running the event loop in between, so Stop all has to end Play all within
    // the call itself.
    EXPECT_FALSE(f.window->liveOpener()->playAllRunning());
    EXPECT_EQ(f.tilesInUse(), 0);
    EXPECT_TRUE(f.window->findChild<QPushButton*>(QStringLiteral("btnPlayAll"))->isEnabled());

    f.occupy(1);
    f.window->slotPlayAll();
    ASSERT_TRUE(f.window->liveOpener()->playAllRunning());
    f.wall()->setLayoutMode(9);
    EXPECT_FALSE(f.window->liveOpener()->playAllRunning());
    // Nothing more happens after the change.
    QTest::qWait(50);
    // The bound allows for the idle stream either still being on its tile or having been closed
    // before the layout changed.
    EXPECT_LE(f.tilesInUse(), 1);
}

// The operator's main or sub choice is part of what Play all reopens: after Stop all
// and Play all, and after a Play all alone, a channel switched by hand comes back on
// the stream chosen, while a channel never switched follows the tile count.
TEST(LiveOpen, PlayAllReopensTheStreamChoice)
{
    LiveOpenPacing fast;
    fast.resetCloseMs = 1;
    fast.startSpacingMs = 30;
    fast.idleBatchMs = 1;
    LiveFixture f(fast);
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera(2);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(f.wall()->getWidgetNums(), 4);
    DeviceModel* model = f.env.store.deviceModel;
    const QString first = model->videoSourceToken(f.window->deviceTree()->deviceIndex(f.channelRow(0, 0)));
    const QString second = model->videoSourceToken(f.window->deviceTree()->deviceIndex(f.channelRow(0, 1)));
    f.window->slotDevDoubleClicked(f.channelRow(0, 0));
    f.window->slotDevDoubleClicked(f.channelRow(0, 1));
    ASSERT_EQ(f.tilesInUse(), 2);
    // Looks the tile up afresh on each use, since a channel can be on another tile after Play all.
    auto shown = [&](const QString& source) { return f.window->liveOpener()->findLiveChannelTile(device, source); };
    ASSERT_NE(shown(first), nullptr);
    ASSERT_EQ(shown(first)->source().shown.kind, StreamKind::Main);
    // Stands for the operator's switch by hand. On four tiles the channel opened as main, so this
    // turns it to sub, and the steps below all rely on that choice.
    shown(first)->slotSwitchStream();
    ASSERT_NE(shown(first), nullptr);
    ASSERT_EQ(shown(first)->source().shown.kind, StreamKind::Sub);

    struct Step {
        const char* name;
        int layout;          // the wall before the step
        bool stopAllFirst;
        bool switchSecond;   // switch the second channel by hand before the step
        const char* firstProfile;
        const char* secondProfile;
    };
    // The steps build on each other, so their order matters. The first channel stays on sub
    // throughout. The second follows the tile count, main on four and sub on six, until the last
    // step switches it from sub to main by hand, and main then survives Stop all on six tiles.
    const Step steps[] = {
        {"Stop all, then Play all", 4, true, false, "/Profile_1_2", "/Profile_2_1"},
        {"Play all alone", 4, false, false, "/Profile_1_2", "/Profile_2_1"},
        {"six tiles: the default turns to sub", 6, true, false, "/Profile_1_2", "/Profile_2_2"},
        {"six tiles: main chosen by hand stays", 6, true, true, "/Profile_1_2", "/Profile_2_1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A layout change ends a running Play all and alters the wall, so it is made only when the
        // step needs another size.
        if (f.wall()->getWidgetNums() != step.layout)
            f.wall()->setLayoutMode(step.layout);
        // The switch has to come before Stop all, because it acts on the tile that shows the
        // channel.
        if (step.switchSecond) {
            ASSERT_NE(shown(second), nullptr);
            shown(second)->slotSwitchStream();
        }
        if (step.stopAllFirst) {
            f.window->slotStopAll();
            ASSERT_EQ(f.tilesInUse(), 0);
        }
        runPlayAll(f);
        ASSERT_FALSE(f.window->liveOpener()->playAllRunning());
        ASSERT_EQ(f.tilesInUse(), 2);
        ASSERT_NE(shown(first), nullptr);
        ASSERT_NE(shown(second), nullptr);
        EXPECT_TRUE(shown(first)->source().address.endsWith(QLatin1String(step.firstProfile)))
            << shown(first)->source().address.toStdString();
        EXPECT_TRUE(shown(second)->source().address.endsWith(QLatin1String(step.secondProfile)))
            << shown(second)->source().address.toStdString();
    }
    // The addresses above only show what was requested. Here the first channel is played to check
    // that the picture really has the sub stream's size.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown(first)->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
    EXPECT_EQ(shown(first)->source().shown.kind, StreamKind::Sub);
    ASSERT_NE(shown(first)->player(), nullptr);
    EXPECT_EQ(QSize(shown(first)->player()->getVideoWidth(), shown(first)->player()->getVideoHeight()),
        QSize(320, 180));
}

TEST(LiveOpen, DropOnReopenedTileDoesNothing)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    ASSERT_NE(f.addCamera(0), nullptr);
    f.occupy(1);
    VideoWidget* tile = f.wall()->getWidget(0);
    // The dropped row is handled later from the event loop, and a persistent index stays correct
    // if rows move meanwhile.
    const QPersistentModelIndex row(
        f.window->deviceTree()->deviceIndex(f.deviceRow(0)));
    emit f.wall()->liveChannelDropped(tile, row);
    tile->slotCloseVideo(); // closed before the deferred handler runs
    QApplication::processEvents();
    EXPECT_EQ(f.tilesInUse(), 0);

    // The same drop on an unchanged tile opens the camera there.
    emit f.wall()->liveChannelDropped(tile, row);
    // The handler is deferred for this drop as well, so the tile is still idle until the event
    // loop has run.
    QApplication::processEvents();
    EXPECT_FALSE(tile->source().address.isEmpty());
    EXPECT_TRUE(tile->source().address.endsWith(QLatin1String("/Profile_1")));
}

TEST(LiveOpen, OpenAllChannelsGrowsTheLayoutWithoutAsking)
{
    LiveOpenPacing fast;
    fast.startSpacingMs = 20;
    fast.recordSteps = true;
    LiveFixture f(fast);
    ASSERT_TRUE(f.startServer());
    // Ten channels and the two tiles in use need 12 tiles. That is more than the 9-tile layout
    // holds, so the wall goes from 4 to 16.
    ASSERT_NE(f.addCamera(10), nullptr);
    f.occupy(2);
    const QPersistentModelIndex row(f.window->deviceTree()->deviceIndex(f.deviceRow(0)));
    f.window->liveOpener()->showAllDeviceChannels(row);
    EXPECT_TRUE(f.env.prompts.isEmpty());
    EXPECT_EQ(f.wall()->getWidgetNums(), 16);
    // All ten are still queued when the call returns: the opens come from the event loop, spaced
    // by the pacing.
    EXPECT_EQ(f.window->liveOpener()->queuedChannelCount(), 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.window->liveOpener()->queuedChannelCount() == 0; }, kWaitMs));
    EXPECT_EQ(f.tilesInUse(), 12);
    // One open per channel, in channel order on the idle tiles after the two in use.
    const QList<LivePacingStep> steps = f.window->liveOpener()->livePacingSteps();
    ASSERT_EQ(steps.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(steps[i].kind, LivePacingStep::QueueOpen);
        // The first channel lands on tile 2 and the tenth on tile 11, as tiles 0 and 1 are
        // occupied.
        EXPECT_EQ(steps[i].tile, 2 + i);
        // The underscore after the number keeps channel 1 from matching Profile_10_. The part
        // after it is left open, so this check does not fix main or sub.
        EXPECT_TRUE(steps[i].address.contains(QStringLiteral("/Profile_%1_").arg(i + 1))) << steps[i].address.toStdString();
    }
    expectSpacedStarts(steps, LivePacingStep::QueueOpen, fast.startSpacingMs);
    // Every channel plays now: a second request says so and opens nothing.
    f.window->liveOpener()->showAllDeviceChannels(row);
    ASSERT_EQ(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].title, QStringLiteral("Live channels"));
    EXPECT_EQ(f.env.prompts[0].text, QStringLiteral("All channels are already open."));
    EXPECT_EQ(f.tilesInUse(), 12);
}

TEST(LiveOpen, OpenWaitsForTheRunningRead)
{
    LiveFixture f;
    ASSERT_TRUE(f.startServer());
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin",
        {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(f.server.port()) + "/{profile}"}));
    // Built by hand instead of through addCamera, because this test needs a device whose details
    // have not been read yet.
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = f.env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    // Applied to the record that addDevice returned, since that is the one the window reads and
    // the tree shows.
    sim.init_device(&device->onvif_device);
    QApplication::processEvents();
    ASSERT_TRUE(f.window->deviceList()->startDeviceRead(device));
    f.window->slotDevDoubleClicked(f.deviceRow(0));
    EXPECT_EQ(f.tilesInUse(), 0); // the read runs: the open waits
    // The wait runs the event loop, in which the read finishes and the waiting open then takes
    // place without another double-click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.tilesInUse() == 1; }, kWaitMs));
    EXPECT_TRUE(f.wall()->getWidget(0)->source().address.endsWith(QLatin1String("/Profile_1")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.wall()->getWidget(0)->diagnosis().state == LiveDiagnostics::StateLive; }, kWaitMs));
}

TEST(RemoteStreamChoice, Table)
{
    // By position: the video source, a field left empty here, the main address, the sub address
    // and the address of the first profile. The four channels differ in which of these are
    // missing.
    const P2PLiveChannel both {QStringLiteral("S1"), {}, QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("f")};
    const P2PLiveChannel mainOnly {QStringLiteral("S2"), {}, QStringLiteral("m2"), {}, QStringLiteral("f2")};
    const P2PLiveChannel firstOnly {QStringLiteral("S3"), {}, {}, {}, QStringLiteral("f3")};
    const P2PLiveChannel subOnly {QStringLiteral("S4"), {}, {}, QStringLiteral("s4"), QStringLiteral("f4")};
    const QList<P2PLiveChannel> channels {both, mainOnly, firstOnly, subOnly};
    struct Case {
        const char* source;
        int tiles;
        const char* uri;
        bool sub;
    };
    // S1 has both streams and shows the limit: main at 4 tiles, sub from 5. S2 has no sub, so it
    // stays on main at 16. S3 has neither and falls back to f3, not counted as sub. S4 has no
    // main, so it uses sub even on one tile. The unknown S9 gives an empty address.
    const Case cases[] = {
        {"S1", 4, "m", false},
        {"S1", 5, "s", true},
        {"", 16, "s", true}, // the first advertised channel
        {"S2", 16, "m2", false},
        {"S3", 16, "f3", false},
        {"S4", 1, "s4", true},
        {"S9", 4, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RemoteStreamChoice choice = chooseRemoteStream(channels, QString::fromUtf8(c.source), c.tiles);
        EXPECT_EQ(choice.uri.toStdString(), c.uri);
        EXPECT_EQ(choice.sub, c.sub);
    }
    // An empty source normally means the first channel; with no channels at all the result is an
    // empty address.
    EXPECT_TRUE(chooseRemoteStream({}, QString(), 4).uri.isEmpty());
}

} // namespace
