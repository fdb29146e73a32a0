// The main window's device list duties: it loads the saved LAN devices into the
// store, owns them, and at destruction saves the top-level rows and empties the store.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_persistence.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/main/window_test_env.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(OnvifClientDeviceList, LoadsOwnsSavesAndClears)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // example addresses: never contacted
    DeviceData& store = env.store;
    QList<ONVIF_DEVICE_EX> saved {vxtest::makeDevice("10.0.0.1", 80, "urn:uuid:a"),
        vxtest::makeDevice("10.0.0.1", 80, "urn:uuid:a"), vxtest::makeDevice("p2p://r", 0, "urn:uuid:r"),
        vxtest::makeDevice("10.0.0.2", 8080)};
    saved[2].is_p2p = 1;
    snprintf(saved[3].onvif_device.binfo.XAddr.path, sizeof(saved[3].onvif_device.binfo.XAddr.path), "%s", "/x");
    saveDevices(saved);
    QSettings().setValue(QStringLiteral("renewInterval"), 90);
    QApplication::setApplicationDisplayName(QStringLiteral("Vextora Client \u00B7 v14.3.0"));

    {
        OnvifClient window;
        EXPECT_EQ(g_pMainOnvifClient.load(), &window);
            ASSERT_EQ(store.getDeviceNums(), 2) << "the duplicate and the remote entry are skipped";
        ONVIF_DEVICE_EX* second = store.getDeviceByUIIndex(1);
        EXPECT_EQ(second->owner, &window);
        EXPECT_EQ(second->onvif_device.terminationTime, 90);
        EXPECT_STREQ(second->onvif_device.binfo.XAddr.path, "/onvif/device_service");
        auto* summary = window.findChild<QLabel*>(QStringLiteral("labelDeviceSummary"));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text(), QStringLiteral("0 / 2 reachable"));
        store.deviceModel->removeRows(0, 1);
        store.removeDevice(store.getDeviceByIndex(0));
    }
    EXPECT_EQ(g_pMainOnvifClient.load(), nullptr);
    EXPECT_EQ(store.getDeviceNums(), 0);
    QList<ONVIF_DEVICE_EX> after;
    getDevices(after);
    ASSERT_EQ(after.size(), 1) << "the rows shown at destruction are saved";
    EXPECT_STREQ(after[0].onvif_device.binfo.XAddr.host, "10.0.0.2");
}

} // namespace
