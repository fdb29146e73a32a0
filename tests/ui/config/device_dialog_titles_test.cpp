// The device dialogs name the camera in their titles as the device tree does,
// with its address: two cameras may share an address behind one router.
#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/devices/device_tree.h"

#include <gtest/gtest.h>

namespace {

using vxtest::ConfigSimEnv;

// Opens each dialog through its window slot and compares the end of the recorded title with the
// caption of the device. The window's first read must be over before that, as the wait below
// ensures.
TEST(DeviceDialogTitles, NameTheCamera)
{
    OnvifClient::options().isLocalHost = [](const char*) { return true; };
    ConfigSimEnv sim;
    ASSERT_TRUE(sim.start());
    auto window = std::make_unique<OnvifClient>();
    window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.device->info_thread == 0 && sim.device->onvif_device.curProfile != nullptr; }, 30000));
    const QString camera = deviceCaption(sim.device);
    const QString host = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(camera.contains(host) && camera != host) << camera.toStdString();

    const struct {
        const char* name;
        void (OnvifClient::*slot)();
    } cases[] = {
        {"device information", &OnvifClient::slotDevInfo},
        {"time", &OnvifClient::slotTimeSetting},
        {"network", &OnvifClient::slotNetworkSetting},
        {"imaging", &OnvifClient::slotImageSetting},
        {"video encoder", &OnvifClient::slotVideoEncodingSetting},
        {"audio encoder", &OnvifClient::slotAudioEncodingSetting},
        {"on-screen display", &OnvifClient::slotOSDSetting},
        {"media profiles", &OnvifClient::slotChannelManager},
        {"presets", &OnvifClient::slotPresetManager},
        {"users", &OnvifClient::slotUserManager},
        {"relay outputs", &OnvifClient::slotRelayOutputSetting},
        {"analytics", &OnvifClient::slotAnalyticsSetting},
        {"system log", &OnvifClient::slotSystemLog},
        {"recording control", &OnvifClient::slotRecordingControl},
        {"receivers", &OnvifClient::slotReceiverManager},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so the single title expected afterwards belongs to this slot.
        sim.env.dialogs.clear();
        (window.get()->*c.slot)();
        // Exactly one: a slot that returned early would leave none, and the title check would have
        // nothing to read.
        ASSERT_EQ(sim.env.dialogs.size(), 1);
        EXPECT_TRUE(sim.env.dialogs[0].endsWith(camera)) << sim.env.dialogs[0].toStdString();
    }
    window.reset();
}

} // namespace
