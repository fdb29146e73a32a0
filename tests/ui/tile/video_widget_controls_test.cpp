// The device and profile the camera controls command, looked up in a store holding
// a device read from the camera simulator.
#include "ui/tile/float_widget.h"
#include "ui/tile/video_widget.h"

#include "app/device_data.h"
#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/store_sim_util.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace vxtest;

TEST(CameraControlTarget, DeviceAndProfileLookups)
{
    AppTestEnv env;
    DeviceData store;
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin"));
    ONVIF_DEVICE_EX* device = addSimDevice(store, sim);
    ASSERT_NE(device, nullptr);
    const QString host = textField(device->onvif_device.binfo.XAddr.host);
    const int port = device->onvif_device.binfo.XAddr.port;
    const QString endpoint = textField(device->onvif_device.binfo.EndpointReference);

    // Without a store nothing is commanded.
    g_pDevData = nullptr;
    EXPECT_EQ(FloatWidget::controlDevice(host, port, QString()), nullptr);
    g_pDevData = &store;
    struct Case {
        const char* name;
        QString host;
        int port;
        QString endpoint;
        bool found;
    };
    const std::vector<Case> cases = {
        {"host and port", host, port, QString(), true},
        {"same endpoint", host, port, endpoint, true},
        {"other endpoint", host, port, "urn:uuid:someone-else", false},
        {"empty host", QString(), port, QString(), false},
        {"other port", host, port + 1, QString(), false},
        {"remote host without an agent", "p2p://0000-1111", 0, QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatWidget::controlDevice(c.host, c.port, c.endpoint) == device, c.found) << c.name;
    // Not while its information is being read.
    device->info_thread = pthread_self();
    EXPECT_EQ(FloatWidget::controlDevice(host, port, QString()), nullptr);
    device->info_thread = 0;

    ONVIF_PROFILE* first = device->onvif_device.profiles;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    device->onvif_device.curProfile = first;
    EXPECT_EQ(FloatWidget::controlProfile(nullptr, "Profile_1"), nullptr);
    EXPECT_EQ(FloatWidget::controlProfile(device, QString()), first);
    EXPECT_EQ(FloatWidget::controlProfile(device, textField(first->next->token)), first->next);
    EXPECT_EQ(FloatWidget::controlProfile(device, "no-such-profile"), nullptr);
    device->is_p2p = 1;
    EXPECT_EQ(FloatWidget::controlProfile(device, QString()), nullptr); // a remote device has no current profile
    device->is_p2p = 0;

    // An idle tile, and a tile whose stream is not playing yet, offer no controls.
    VideoWidget tile;
    EXPECT_FALSE(tile.canOpenCameraControls());
    EXPECT_EQ(tile.cameraControlDevice(), nullptr);
    g_pDevData = nullptr;
}
