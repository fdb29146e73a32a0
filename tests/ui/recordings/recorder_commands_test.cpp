// The window's recorder commands for the device of the tree's current row: each
// opens its dialog for that device, and a device behind a remote agent gets the
// "not available yet" box instead of a dialog.
#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "app/device_model.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/devices/device_tree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecorderCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(sim.startRecorder());
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.device->info_thread == 0; }, 30000));
        sim.env.prompts.clear();
    }
    void TearDown() override { window.reset(); }

    vxtest::RecorderSimEnv sim;
    std::unique_ptr<OnvifClient> window;
};

TEST_F(RecorderCommands, EachCommandOpensItsDialogForTheCurrentDevice)
{
    const struct {
        void (OnvifClient::*slot)();
        const char* title; // followed by the camera
    } cases[] = {
        {&OnvifClient::slotRecordingControl, "Recording control - "},
        {&OnvifClient::slotReceiverManager, "Receiver manager - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        sim.env.dialogs.clear();
        (window.get()->*c.slot)();
        EXPECT_EQ(sim.env.dialogs, QStringList {QString::fromLatin1(c.title) + deviceCaption(sim.device)});
        EXPECT_TRUE(sim.env.prompts.isEmpty());
    }
}

TEST_F(RecorderCommands, ARemoteDeviceSaysItIsNotAvailable)
{
    sim.device->is_p2p = 1;
    const struct {
        void (OnvifClient::*slot)();
        const char* feature;
    } cases[] = {
        {&OnvifClient::slotRecordingControl, "Recording control of a remote device"},
        {&OnvifClient::slotReceiverManager, "Receiver manager of a remote device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        sim.env.prompts.clear();
        sim.env.dialogs.clear();
        (window.get()->*c.slot)();
        EXPECT_TRUE(sim.env.dialogs.isEmpty());
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_TRUE(sim.env.prompts[0].text.contains(QString::fromLatin1(c.feature))) << sim.env.prompts[0].text.toStdString();
    }
    sim.device->is_p2p = 0;
}

} // namespace
