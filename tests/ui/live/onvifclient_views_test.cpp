// Saved views and groups against camera simulators: saving a wall with streams
// that cannot be kept, opening a view whose one camera is offline (paced opens,
// the help card, the notice, Retry once it is back), a layout change voiding the
// retries, groups opening each channel once, and the startup view. Spacing is read
// from the steps the pacing stamped itself; the intervals are injected.
#include "app/device_model.h"
#include "tests/app/store_sim_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_open_pacing.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_workspace_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

bool waitFor(const std::function<bool()>& condition, int ms = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct ViewFixture {
    WindowTestEnv env;
    std::vector<std::unique_ptr<CameraSim>> sims;
    std::vector<ONVIF_DEVICE_EX*> devices;
    std::unique_ptr<OnvifClient> window;
    int closedPort = freeLoopbackPort();

    explicit ViewFixture(LiveOpenPacing pacing = LiveOpenPacing(), const QVariantMap& views = {})
    {
        pacing.recordSteps = true;
        pacing.noticeRefreshMs = 100;
        LiveOpenPacing::defaults() = pacing;
        if (!views.isEmpty())
            LiveWorkspace::write(QStringLiteral("views"), views);
        Prompt::setDialogHandler([this](QDialog& dialog) {
            env.dialogs.append(dialog.windowTitle());
            if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
                input->setTextValue(QStringLiteral("Entrance"));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        Prompt::setHandler([this](const PromptRequest& request) {
            env.prompts.append(request);
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
    }
    ~ViewFixture()
    {
        for (auto& sim : sims)
            sim->signal(SIGCONT);
        window->slotStopAll();
        window->close();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        LiveOpenPacing::defaults() = LiveOpenPacing();
    }
    // A camera with channels sources, its streams on a port nobody serves.
    ONVIF_DEVICE_EX* addCamera(int channels)
    {
        auto sim = std::make_unique<CameraSim>();
        std::vector<std::string> extra = {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(closedPort) + "/{profile}",
            "--channels", std::to_string(channels)};
        if (!sim->start("none", "admin", "admin", extra))
            return nullptr;
        ONVIF_DEVICE_EX* device = addSimDevice(env.store, *sim);
        sims.push_back(std::move(sim));
        devices.push_back(device);
        QApplication::processEvents();
        return device;
    }
    WidgetManager* wall() const { return window->widgetManager(); }
    DeviceModel* model() const { return env.store.deviceModel; }
    QString source(ONVIF_DEVICE_EX* device, int channel) const
    {
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex row = model()->index(r, 0);
            if (model()->getOrgData(row) == device)
                return model()->videoSourceToken(model()->index(channel, 0, row));
        }
        return QString();
    }
    LiveWorkspace::Channel channel(ONVIF_DEVICE_EX* device, int n) const
    {
        return LiveWorkspace::channelFor(device, source(device, n));
    }
    QStringList promptTitles() const
    {
        QStringList titles;
        for (const PromptRequest& prompt : env.prompts)
            titles << prompt.title + QStringLiteral(": ") + prompt.text;
        return titles;
    }
    QWidget* notice() const { return window->findChild<QWidget*>(QStringLiteral("savedViewSummary")); }
    QString noticeText() const
    {
        const QList<QLabel*> labels = notice()->findChildren<QLabel*>();
        return labels.isEmpty() ? QString() : labels[0]->text();
    }
    QPushButton* retryButton() const
    {
        for (QPushButton* button : notice()->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Retry available channels"))
                return button;
        }
        return nullptr;
    }
    // A view of a 2 x 2 grid with channels on its tiles in order.
    static QVariantMap fourTileView(const QList<LiveWorkspace::Channel>& channels, bool startup = false)
    {
        LiveWorkspace::View view;
        view.rows = view.cols = 2;
        for (int i = 0; i < 4; ++i) {
            LiveWorkspace::ViewTile tile;
            tile.zone.left = tile.zone.right = i % 2;
            tile.zone.top = tile.zone.bottom = i / 2;
            if (i < channels.size())
                tile.channel = channels[i];
            view.tiles.append(tile);
        }
        QVariantMap map = view.toMap();
        if (startup)
            map.insert(QStringLiteral("startup"), true);
        return map;
    }
};

TEST(SavedViews, SaveAsksAboutStreamsItCannotKeep)
{
    ViewFixture f;
    ONVIF_DEVICE_EX* three = f.addCamera(3);
    ONVIF_DEVICE_EX* two = f.addCamera(2);
    ASSERT_TRUE(three != nullptr && two != nullptr);
    f.window->findChild<QAbstractButton*>(QStringLiteral("btnLayoutNine"))->click();
    int tile = 0;
    for (int c = 0; c < 3; ++c)
        ASSERT_TRUE(f.window->liveOpener()->playDeviceOnWidget(f.wall()->getWidget(tile++), three, f.source(three, c)));
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE(f.window->liveOpener()->playDeviceOnWidget(f.wall()->getWidget(tile++), two, f.source(two, c)));
    for (int i = 0; i < 2; ++i)
        f.wall()->getWidget(tile++)->setMediaInfo(
            {.address = QStringLiteral("rtsp://127.0.0.1:%1/by-address").arg(f.closedPort),
            .host = QStringLiteral("127.0.0.1"), .port = 80, .explicitAddress = true});

    f.window->workspacePanel()->saveLiveView(QString());
    ASSERT_GE(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].text,
        QStringLiteral("2 active stream(s) cannot be included in this LAN view. Save without them?"));
    EXPECT_EQ(f.env.dialogs, QStringList {QStringLiteral("Save view")});
    const LiveWorkspace::View saved =
        LiveWorkspace::View::fromMap(f.window->workspacePanel()->workspaceViews().value(QStringLiteral("Entrance")).toMap());
    ASSERT_EQ(saved.tiles.size(), 9);
    int withChannel = 0;
    for (const LiveWorkspace::ViewTile& t : saved.tiles)
        withChannel += t.channel.isValid() ? 1 : 0;
    EXPECT_EQ(withChannel, 5);
    EXPECT_EQ(saved.tiles[3].channel.key(), f.channel(two, 0).key());

    // Replacing it asks the replace question; a duplicate is never the startup view.
    f.env.prompts.clear();
    ASSERT_TRUE(f.window->workspacePanel()->saveWorkspaceItems(false,
        LiveWorkspace::viewsWithStartup(f.window->workspacePanel()->workspaceViews(), QStringLiteral("Entrance"))));
    f.window->workspacePanel()->saveLiveView(QStringLiteral("Entrance"));
    EXPECT_EQ(f.env.prompts[0].text,
        QStringLiteral("2 active stream(s) cannot be included in this LAN view. Save without them?"));
    EXPECT_EQ(LiveWorkspace::startupViewName(f.window->workspacePanel()->workspaceViews()), QStringLiteral("Entrance"));
}

TEST(SavedViews, OpenWithOneCameraOfflineThenRetry)
{
    ViewFixture f;
    ONVIF_DEVICE_EX* three = f.addCamera(3);
    ONVIF_DEVICE_EX* one = f.addCamera(1);
    ASSERT_TRUE(three != nullptr && one != nullptr);
    const LiveWorkspace::Channel offline = f.channel(one, 0);
    ASSERT_TRUE(offline.isValid());
    const QVariantMap viewMap = ViewFixture::fourTileView({f.channel(three, 0), f.channel(three, 1), f.channel(three, 2),
        offline});
    // The single camera stops answering and is marked offline.
    ASSERT_TRUE(f.sims[1]->signal(SIGSTOP));
    f.window->deviceList()->updateDeviceState(one, 0);
    EXPECT_EQ(f.window->workspacePanel()->availableViewChannels(LiveWorkspace::View::fromMap(viewMap)), 3);

    f.window->workspacePanel()->openLiveView(LiveWorkspace::View::fromMap(viewMap), false);
    ASSERT_TRUE(waitFor([&] { return !f.notice()->isHidden(); }));
    EXPECT_EQ(f.noticeText(), QStringLiteral("Saved view \u00B7 1 channel(s) not opened"));
    EXPECT_FALSE(f.retryButton()->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.wall()->getWidget(i)->workspaceChannel().key(), f.channel(three, i).key()) << i;
    EXPECT_TRUE(f.wall()->getWidget(3)->source().address.isEmpty());
    const QList<LivePacingStep> steps = f.window->liveOpener()->livePacingSteps();
    ASSERT_EQ(steps.size(), 3);
    for (int i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].atMs - steps[i - 1].atMs, 250) << i;

    // Back online: the notice offers the retry, Retry opens it.
    ASSERT_TRUE(f.sims[1]->signal(SIGCONT));
    f.window->deviceList()->updateDeviceState(one, 1);
    ASSERT_TRUE(waitFor([&] { return f.noticeText().contains(QStringLiteral("1 ready to retry")); }));
    EXPECT_EQ(f.noticeText(), QStringLiteral("Saved view \u00B7 1 channel(s) not opened \u00B7 1 ready to retry"));
    ASSERT_TRUE(f.retryButton()->isEnabled());
    f.retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return !f.wall()->getWidget(3)->source().address.isEmpty(); }));
    // A single-source camera's device-level channel opens its one source.
    EXPECT_EQ(f.wall()->getWidget(3)->workspaceChannel().port, offline.port);
    EXPECT_TRUE(waitFor([&] { return f.notice()->isHidden(); }));
}

TEST(SavedViews, LayoutChangeHidesTheNoticeAndVoidsTheJobs)
{
    ViewFixture f;
    ONVIF_DEVICE_EX* one = f.addCamera(1);
    ONVIF_DEVICE_EX* two = f.addCamera(2);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    f.window->deviceList()->updateDeviceState(one, 0);
    ASSERT_TRUE(f.sims[0]->signal(SIGSTOP));
    f.window->workspacePanel()->openLiveView(
        LiveWorkspace::View::fromMap(ViewFixture::fourTileView({f.channel(one, 0), f.channel(two, 0), f.channel(two, 1)})),
        false);
    ASSERT_TRUE(waitFor([&] { return !f.notice()->isHidden(); }));
    f.window->findChild<QAbstractButton*>(QStringLiteral("btnLayoutNine"))->click();
    EXPECT_TRUE(f.notice()->isHidden());
    QApplication::processEvents();
    ASSERT_TRUE(f.sims[0]->signal(SIGCONT));
    f.window->deviceList()->updateDeviceState(one, 1);
    // Nothing of the old view comes back.
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > 600; });
    EXPECT_TRUE(f.notice()->isHidden());
}

TEST(SavedViews, NoChannelAvailableLeavesTheWall)
{
    ViewFixture f;
    ONVIF_DEVICE_EX* one = f.addCamera(1);
    ASSERT_NE(one, nullptr);
    f.window->deviceList()->updateDeviceState(one, 0);
    ASSERT_TRUE(f.sims[0]->signal(SIGSTOP));
    f.window->findChild<QAbstractButton*>(QStringLiteral("btnLayoutSix"))->click();
    f.window->workspacePanel()->openLiveView(LiveWorkspace::View::fromMap(ViewFixture::fourTileView({f.channel(one, 0)})), false);
    ASSERT_EQ(f.env.prompts.size(), 1);
    EXPECT_EQ(f.env.prompts[0].text,
        QStringLiteral("No channels in this view are currently available. The live grid was not changed."));
    EXPECT_TRUE(f.env.prompts[0].detailedText.startsWith(QStringLiteral("Tile 1 \u2014 ")));
    EXPECT_EQ(f.wall()->getWidgetNums(), 6);
    f.env.prompts.clear();
    f.window->workspacePanel()->openLiveView(LiveWorkspace::View(), false);
    EXPECT_EQ(f.promptTitles(), QStringList {QStringLiteral("Open view: The saved layout is invalid.")});
}

TEST(SavedGroups, EachChannelOnceAndNothingLeftToAdd)
{
    ViewFixture f;
    ONVIF_DEVICE_EX* two = f.addCamera(2);
    ASSERT_NE(two, nullptr);
    const QVariantList group {f.channel(two, 0).toMap(), f.channel(two, 1).toMap(), f.channel(two, 0).toMap()};
    f.window->workspacePanel()->openLiveGroup(group);
    ASSERT_TRUE(waitFor([&] {
        return !f.window->liveOpener()->livePacingSteps().isEmpty()
            && f.window->liveOpener()->livePacingSteps().size() >= 2;
    }));
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > 600; });
    EXPECT_EQ(f.window->liveOpener()->livePacingSteps().size(), 2);
    int used = 0;
    for (int i = 0; i < f.wall()->getWidgetNums(); ++i)
        used += f.wall()->getWidget(i)->source().address.isEmpty() ? 0 : 1;
    EXPECT_EQ(used, 2);
    f.window->workspacePanel()->openLiveGroup(group);
    EXPECT_EQ(f.promptTitles(),
        QStringList {QStringLiteral("Open group: No additional channels in this group are available.")});
}

// The startup view: opens when its cameras come up; after the limit with what is
// available; never once the operator opened something.
TEST(StartupView, OpensWhenItsCamerasAreUp)
{
    LiveOpenPacing pacing;
    pacing.startupRetryMs = 50;
    pacing.startupLimitMs = 60000;
    // The view names the channels by host and port, which the cameras get once up.
    CameraSim first;
    ASSERT_TRUE(first.start("none", "admin", "admin", {"--channels", "1"}));
    const LiveWorkspace::Channel channel {QString(), QStringLiteral("127.0.0.1"), first.port(), QString()};
    ViewFixture f(pacing, {{QStringLiteral("Start"), ViewFixture::fourTileView({channel}, true)}});
    EXPECT_TRUE(f.window->workspacePanel()->startupViewRetrying());
    ONVIF_DEVICE_EX* device = addSimDevice(f.env.store, first);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(waitFor([&] { return !f.wall()->getWidget(0)->source().address.isEmpty(); }));
    EXPECT_FALSE(f.window->workspacePanel()->startupViewRetrying());
    EXPECT_EQ(f.wall()->getWidget(0)->workspaceChannel().port, first.port());
}

TEST(StartupView, AfterTheLimitWithoutTheMissingCamera)
{
    LiveOpenPacing pacing;
    pacing.startupRetryMs = 50;
    pacing.startupLimitMs = 1500;
    CameraSim up;
    ASSERT_TRUE(up.start("none", "admin", "admin", {"--channels", "1"}));
    const int downPort = freeLoopbackPort();
    const QList<LiveWorkspace::Channel> channels {{QString(), QStringLiteral("127.0.0.1"), up.port(), QString()},
        {QString(), QStringLiteral("127.0.0.1"), downPort, QString()}};
    ViewFixture f(pacing, {{QStringLiteral("Start"), ViewFixture::fourTileView(channels, true)}});
    ONVIF_DEVICE_EX* device = addSimDevice(f.env.store, up);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(waitFor([&] { return !f.wall()->getWidget(0)->source().address.isEmpty(); }));
    EXPECT_FALSE(f.window->workspacePanel()->startupViewRetrying());
    EXPECT_TRUE(f.wall()->getWidget(1)->source().address.isEmpty());
}

TEST(StartupView, NeverAfterTheOperatorOpenedSomething)
{
    LiveOpenPacing pacing;
    pacing.startupRetryMs = 50;
    pacing.startupLimitMs = 60000;
    CameraSim up;
    ASSERT_TRUE(up.start("none", "admin", "admin", {"--channels", "2"}));
    ViewFixture f(pacing,
        {{QStringLiteral("Start"),
            ViewFixture::fourTileView({{QString(), QStringLiteral("127.0.0.1"), freeLoopbackPort(), QString()}}, true)}});
    ONVIF_DEVICE_EX* device = addSimDevice(f.env.store, up);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(f.window->workspacePanel()->startupViewRetrying());
    // The operator's double-click on the first channel.
    const QModelIndex row = f.window->deviceTree()->model()->index(0, 0);
    f.window->slotDevDoubleClicked(f.window->deviceTree()->model()->index(0, 0, row));
    ASSERT_TRUE(waitFor([&] { return !f.window->workspacePanel()->startupViewRetrying(); }));
    EXPECT_EQ(f.wall()->getWidgetNums(), 4);
}

} // namespace
