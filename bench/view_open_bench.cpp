// Time from Open on a saved 9-tile view (3 x 3) of 8 channels, from four two-channel
// cameras, to each tile's first painted frame, beside a saved 1-tile view of one of
// those channels opened alone in the same run, through the same Open button. A
// view's channels open one per pacing tick, 250 ms apart: that wait is the pacing's
// own decision, which the single tile does not have, so the two are compared after
// it: the last tile's first frame counted from its own open (its frame less the
// span over which the pacing decided the opens) beside the single tile's. Goal: at
// most 1.3 x (the last tile within 7 x 250 ms + 1.3 x the single tile). Rounds
// alternate which view opens first; each round's ratio is printed with the load,
// the median of the rounds' ratios is the result, since the opens share the CPU
// with four simulators, the RTSP server's encoders and whatever else runs.
// Runs offscreen against the tests' peers on loopback.
//   view_open_bench [--rounds N]
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "onvif/core/onvif_transport.h"
#include "ui/live/live_open_pacing.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 4;
constexpr int kChannelsPerCamera = 2;
constexpr int kViewSide = 3;
constexpr int kViewChannels = kCameras * kChannelsPerCamera;
constexpr double kGoalFactor = 1.3;
const QString kNineName = QStringLiteral("Nine tiles");
const QString kSingleName = QStringLiteral("One tile");

// Prompts the window raised (a camera gone offline, say); none is expected, and an
// offscreen box would wait for a click that never comes.
int g_prompts = 0;

void answerPromptsWithoutWindows()
{
    Prompt::setHandler([](const PromptRequest& request) {
        ++g_prompts;
        std::fprintf(stderr, "view_open_bench: the window asked \"%s\": %s\n", qPrintable(request.title),
            qPrintable(request.text));
        return request.defaultButton;
    });
    Prompt::setDialogHandler([](QDialog&) {
        ++g_prompts;
        std::fprintf(stderr, "view_open_bench: the window opened a dialog\n");
        return int(QDialog::Rejected);
    });
}

void closeAll(OnvifClient& window)
{
    window.slotStopAll();
    benchDrainPlayers();
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The channels of the stored devices in device-list order, as the camera list
// shows them.
QList<LiveWorkspace::Channel> channelsOf(const std::vector<ONVIF_DEVICE_EX*>& devices)
{
    DeviceModel* model = g_pDevData->deviceModel;
    QList<LiveWorkspace::Channel> channels;
    for (ONVIF_DEVICE_EX* device : devices) {
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex row = model->index(r, 0);
            if (model->getOrgData(row) != device)
                continue;
            for (int c = 0; c < model->rowCount(row); ++c)
                channels.append(LiveWorkspace::channelFor(device, model->videoSourceToken(model->index(c, 0, row))));
        }
    }
    return channels;
}

// A side x side view with channels on its first tiles, each on the sub stream, as
// a wall of more than four tiles plays them.
QVariantMap viewOf(int side, const QList<LiveWorkspace::Channel>& channels)
{
    LiveWorkspace::View view;
    view.rows = view.cols = side;
    for (int i = 0; i < side * side; ++i) {
        LiveWorkspace::ViewTile tile;
        tile.zone.left = tile.zone.right = i % side;
        tile.zone.top = tile.zone.bottom = i / side;
        if (i < channels.size())
            tile.channel = channels[i];
        tile.kind = StreamKind::Sub;
        view.tiles.append(tile);
    }
    return view.toMap();
}

struct OpenRun {
    std::vector<double> firstFrameMs; // per tile with a channel, from the click
    double openSpanMs = -1;           // first to last open the pacing decided
};

std::unique_ptr<OpenRun> failed(const QString& view, const char* why)
{
    std::fprintf(stderr, "view_open_bench: %s: %s\n", qPrintable(view), why);
    return nullptr;
}

// Clicks Open on the saved view name (Views tab) and waits for a painted frame on
// each of its first `tiles` tiles. Empty on failure.
std::unique_ptr<OpenRun> openView(OnvifClient& window, const QString& name, int tiles)
{
    closeAll(window);
    auto* list = window.findChild<QListWidget*>(QStringLiteral("liveWorkspaceList"));
    auto* open = window.findChild<QPushButton*>(QStringLiteral("btnOpenWorkspaceItem"));
    if (list == nullptr || open == nullptr)
        return failed(name, "the workspace panel has no view list or Open button");
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty())
        return failed(name, "the view is not listed");
    list->setCurrentItem(items.first());
    const qsizetype stepsBefore = window.liveOpener()->livePacingSteps().size();

    auto run = std::make_unique<OpenRun>();
    run->firstFrameMs.assign(size_t(tiles), -1.0);
    QElapsedTimer clock;
    clock.start();
    const int promptsBefore = g_prompts;
    open->click();
    if (g_prompts != promptsBefore)
        return failed(name, "Open raised a prompt instead of opening");
    // The grid is built inside the click; the first channel opens on the next
    // pacing tick, so no frame can be painted before these connections.
    WidgetManager* wall = window.widgetManager();
    if (wall->getWidgetNums() < tiles)
        return failed(name, "the wall has fewer tiles than the view");
    QObject guard;
    for (int i = 0; i < tiles; ++i) {
        VideoSubWidget* surface = wall->getWidget(i)->surface();
        QObject::connect(surface, &VideoSubWidget::videoSurfacePainted, &guard, [&run, &clock, surface, i] {
            if (run->firstFrameMs[size_t(i)] < 0 && !surface->frameImage().isNull())
                run->firstFrameMs[size_t(i)] = double(clock.nsecsElapsed()) / 1e6;
        });
    }
    if (!benchWaitFor([&] { return std::count(run->firstFrameMs.begin(), run->firstFrameMs.end(), -1.0) == 0; }))
        return failed(name, "a tile painted no frame within 30 s");
    const QList<LivePacingStep> steps = window.liveOpener()->livePacingSteps().mid(stepsBefore);
    if (!steps.isEmpty())
        run->openSpanMs = double(steps.last().atMs - steps.first().atMs);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: view_open_bench [--rounds N]\n");
            return 2;
        }
    }
    const std::string loadBefore = bench_load_text();

    const QString peers = QStringLiteral(VX_PEERS_DIR);
    BenchPeer rtsp;
    const QStringList rtspArgs {QStringLiteral("--auth"), QStringLiteral("digest"), QStringLiteral("--user"),
        QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")};
    if (!rtsp.start(peers, QStringLiteral("rtsp_server.py"), rtspArgs)) {
        std::fprintf(stderr, "view_open_bench: the RTSP test server did not start\n");
        return 1;
    }
    const QStringList simArgs {QStringLiteral("--auth"), QStringLiteral("none"), QStringLiteral("--channels"),
        QString::number(kChannelsPerCamera), QStringLiteral("--rtsp-url"),
        QStringLiteral("rtsp://127.0.0.1:%1/{profile}").arg(rtsp.port())};
    std::vector<std::unique_ptr<BenchPeer>> cameras;
    for (int i = 0; i < kCameras; ++i) {
        cameras.push_back(std::make_unique<BenchPeer>());
        if (!cameras.back()->start(peers, QStringLiteral("camera_sim.py"), simArgs)) {
            std::fprintf(stderr, "view_open_bench: camera simulator %d did not start\n", i + 1);
            return 1;
        }
    }

    g_pDevData = new DeviceData(nullptr);
    LiveOpenPacing::defaults().recordSteps = true; // the opens' own spacing, printed beside
    answerPromptsWithoutWindows();
    const std::unique_ptr<OnvifClient> mainWindow = benchMainWindow();
    OnvifClient& window = *mainWindow;

    std::vector<ONVIF_DEVICE_EX*> devices;
    for (const auto& camera : cameras) {
        ONVIF_DEVICE_EX* device = benchAddSimCamera(camera->port(), true);
        if (device == nullptr) {
            std::fprintf(stderr, "view_open_bench: camera at port %d could not be read\n", camera->port());
            return 1;
        }
        devices.push_back(device);
    }
    const QList<LiveWorkspace::Channel> channels = channelsOf(devices);
    if (channels.size() != kViewChannels) {
        std::fprintf(stderr, "view_open_bench: %d channels listed, %d expected\n", int(channels.size()), kViewChannels);
        return 1;
    }
    QVariantMap views;
    views.insert(kNineName, viewOf(kViewSide, channels));
    views.insert(kSingleName, viewOf(1, channels.mid(0, 1)));
    if (!window.workspacePanel()->saveWorkspaceItems(false, views)) {
        std::fprintf(stderr, "view_open_bench: the views could not be saved\n");
        return 1;
    }
    if (auto* tabs = window.findChild<QTabBar*>(QStringLiteral("liveWorkspaceTabs")))
        tabs->setCurrentIndex(1);
    window.workspacePanel()->refreshWorkspaceList(QString());

    // One untimed open first: codecs and the server's pipelines loaded once for both.
    if (openView(window, kSingleName, 1) == nullptr)
        return 1;
    std::vector<double> lastMs, spanMs;
    std::vector<std::vector<double>> perTile(kViewChannels);
    auto nineRound = [&]() -> double {
        const std::unique_ptr<OpenRun> nine = openView(window, kNineName, kViewChannels);
        if (nine == nullptr)
            return -1;
        lastMs.push_back(*std::max_element(nine->firstFrameMs.begin(), nine->firstFrameMs.end()));
        spanMs.push_back(nine->openSpanMs);
        for (int t = 0; t < kViewChannels; ++t)
            perTile[size_t(t)].push_back(nine->firstFrameMs[size_t(t)]);
        // The first open runs on the tick right after the click (0 ms), so the last
        // tile's own time is about the last frame less the pacing's span.
        return lastMs.back() - nine->openSpanMs;
    };
    auto singleRound = [&]() -> double {
        const std::unique_ptr<OpenRun> single = openView(window, kSingleName, 1);
        return single != nullptr ? single->firstFrameMs.front() : -1;
    };
    const BenchRounds r = bench_alternate("ms, 9-tile view's last tile after its own open vs 1-tile view", rounds,
        nineRound, singleRound);
    closeAll(window);

    const int spacingMs = LiveOpenPacing::defaults().startSpacingMs;
    const double single = r.referenceMedian();
    const double last = bench_median(lastMs);
    std::printf("view open, Open to the first painted frame (median of %d rounds):\n", int(r.ratios.size()));
    std::printf("  9-tile view, 8 channels of 4 cameras, per tile:");
    for (const std::vector<double>& tile : perTile)
        std::printf(" %.0f", bench_median(tile));
    std::printf(" ms\n");
    std::printf("  9-tile view, last tile      %8.1f ms  (opens decided over %.0f ms by the pacing, %d ms apart; "
                "7 x %d ms + 1.3 x single = %.1f ms)\n",
        last, bench_median(spanMs), spacingMs, spacingMs, (kViewChannels - 1) * spacingMs + kGoalFactor * single);
    std::printf("  last tile after its own open %7.1f ms\n", r.oursMedian());
    std::printf("  1-tile view, the tile alone %8.1f ms\n", single);
    std::printf("  before: %s; %d cores usable\n", loadBefore.c_str(), usableCores());
    bench_print_ratio("view open, the last tile after its own open over the single tile", r.ok ? r.ratioMedian() : -1,
        kGoalFactor);
    return 0;
}
