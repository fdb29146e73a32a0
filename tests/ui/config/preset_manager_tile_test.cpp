// "Preset manager" from the window with the camera playing on a tile whose
// camera-controls panel is open: a preset added or removed through the dialog
// shows in the panel's list at once; going to one leaves the list unread.
#include "ui/main/onvifclient.h"

#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/config/preset_manager.h"
#include "ui/devices/device_tree.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui_FloatWidget.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace vxtest;

namespace {

// Drives the main window against a simulated camera and an RTSP server, and compares the preset
// list in the tile's controls panel with what was done in the dialog. SetUp leaves the tile
// playing and the panel's first read finished. The test then opens the dialog through a prompt
// handler, acts on it, and lets the camera's command queue empty before it checks the list and
// counts GetPresets requests. The steps share one window and one camera, so a step starts from the
// presets the step before it left.
constexpr int kWaitMs = 30000;

// Row texts from top to bottom, so a comparison checks the order as well as the names.
QStringList listed(const QListWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); row++)
        names << list->item(row)->text();
    return names;
}

class PresetManagerTile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The RTSP server starts first because its port goes into the stream address the camera
        // simulator is given.
        ASSERT_TRUE(server.start("rtsp_server.py", {}));
        ASSERT_TRUE(sim.start("none", "admin", "admin",
            {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}", "--presets",
                "Entrance,Parking"}));
        device = addSimDevice(env.store, sim);
        ASSERT_NE(device, nullptr);
        // The profile the configuration dialogs work on, as the window's read leaves it.
        device->onvif_device.curProfile = device->onvif_device.profiles;
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        tile = window->widgetManager()->getWidget(0);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->setOnvifLiveChannel(device, QString(), StreamKind::Main));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->playingFlag() == 1; }, kWaitMs));
        tile->toggleCameraControls();
        ASSERT_NE(tile->floatWidget(), nullptr);
        ASSERT_TRUE(tile->floatWidget()->cameraControlsOpen());
        FloatWidget* bar = tile->floatWidget();
        // Opening the panel starts a read of its own. Waiting for it here keeps that request out
        // of the counts the test takes later.
        ASSERT_TRUE(QTest::qWaitFor([bar] { return !bar->cameraControlsReading(); }, kWaitMs));
        panel = tile->floatWidget()->form()->listPreset;
        ASSERT_EQ(listed(panel), QStringList({"Entrance", "Parking"}));
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, so the window may not exist yet.
        // Streams are stopped before the window is destroyed, and the players are drained while
        // the server and the simulator still run.
        if (window) {
            window->slotStopAll();
            window.reset();
        }
        drainPlayers();
    }

    // Runs "Preset manager"; work acts on the dialog once its list is read.
    void runPresetManager(const std::function<void(PresetManager&)>& work)
    {
        int opened = 0;
        Prompt::setDialogHandler([&](QDialog& dialog) {
            auto* presets = qobject_cast<PresetManager*>(&dialog);
            // Any other dialog is dismissed without being counted, so opened tells how often the
            // preset manager itself appeared.
            if (presets == nullptr)
                return int(QDialog::Rejected);
            opened++;
            EXPECT_TRUE(QTest::qWaitFor([&] { return !presets->busy(); }, kWaitMs));
            work(*presets);
            // The result is Rejected even after an add or a remove, so the panel's reload must not
            // depend on the dialog being accepted.
            return int(QDialog::Rejected);
        });
        window->slotPresetManager();
        EXPECT_EQ(opened, 1);
    }
    static void press(PresetManager& dialog, const char* button)
    {
        // The wait ends at once if the dialog is idle right after click(), so it relies on the
        // click itself starting the camera call.
        dialog.findChild<QPushButton*>(QLatin1String(button))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, kWaitMs));
    }
    static void select(PresetManager& dialog, const QString& name)
    {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listPreset"));
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // Exactly one match is required, so a missing or duplicated name fails here instead of
        // acting on the wrong row.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
    }
    // Counts over all requests the simulator reports, including the reads from SetUp, so callers
    // compare the difference between two calls.
    int presetReads() const
    {
        int reads = 0;
        for (const SimRequest& request : sim.requests())
            reads += request.op == "GetPresets" ? 1 : 0;
        return reads;
    }

    // Members are destroyed in reverse order, so env, which holds the device store, outlives the
    // simulator and the server.
    WindowTestEnv env;
    PeerProcess server;
    CameraSim sim;
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<OnvifClient> window;
    VideoWidget* tile = nullptr;
    QListWidget* panel = nullptr;
};

TEST_F(PresetManagerTile, ThePanelListFollowsTheDialog)
{
    const struct {
        const char* name;
        std::function<void(PresetManager&)> work;
        QStringList panel; // the tile's list afterwards
        bool reread;       // the panel asked the camera again
    } steps[] = {
        {"add",
            [this](PresetManager& d) {
                // The answer is queued before the click because the name is asked for while the
                // click is handled.
                env.textAnswers = {QStringLiteral("Gate")};
                press(d, "btnSetPreset");
            },
            {"Entrance", "Parking", "Gate"}, true},
        {"remove",
            [](PresetManager& d) {
                select(d, QStringLiteral("Entrance"));
                press(d, "btnRemovePreset");
            },
            {"Parking", "Gate"}, true},
        {"go to",
            [](PresetManager& d) {
                select(d, QStringLiteral("Parking"));
                press(d, "btnGotoPreset");
            },
            {"Parking", "Gate"}, false},
        {"nothing done", [](PresetManager&) {}, {"Parking", "Gate"}, false},
    };
    env.answerQuestionsYes(); // the remove's question
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int readsBefore = presetReads();
        runPresetManager(step.work);
        // The panel reads on the camera's command queue.
        const auto queue = CameraCommandQueue::forCamera(tile->source().host, tile->source().port);
        // The window's slot can return while the panel's read is still queued. Checking earlier
        // could count one read too few and see the old list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue->pending() == 0; }, kWaitMs));
        // One read is the dialog's own; the panel's is the second.
        EXPECT_EQ(presetReads() - readsBefore, step.reread ? 2 : 1);
        EXPECT_EQ(listed(panel), step.panel);
    }
    // The steps share env, so this is the total for all four: the remove asks once, the others ask
    // nothing.
    EXPECT_EQ(env.questions.size(), 1);
    EXPECT_TRUE(env.prompts.isEmpty());
}

} // namespace
