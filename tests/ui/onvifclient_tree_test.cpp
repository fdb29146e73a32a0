// The main window lists the saved devices in the device tree.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_persistence.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"

#include <gtest/gtest.h>

// Saves two devices, opens the main window on them and reads the tree through its model, which
// must be the store's own deviceModel. The list has to be saved before the window is built,
// because the window loads it while starting. Closing the window empties the store but leaves both
// devices in the settings.
TEST(OnvifClientTree, ShowsTheSavedDevicesInTheTree)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // example addresses: never contacted
    DeviceData& store = env.store;
    QList<ONVIF_DEVICE_EX> saved = {vxtest::makeDevice("192.0.2.10", 80, "urn:uuid:a"),
        vxtest::makeDevice("192.0.2.11", 8080, "urn:uuid:b")};
    saveDevices(saved);
    {
        OnvifClient window;
        DeviceTree* tree = window.deviceTree();
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->model(), store.deviceModel);
        ASSERT_EQ(tree->model()->rowCount(), 2);
        EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "192.0.2.10:80");
        EXPECT_EQ(tree->model()->index(1, 0).data().toString(), "192.0.2.11:8080");
        EXPECT_EQ(tree->model()->index(1, 9).data().toString(), "Offline");
        // Of columns 1 to 10 just column 9, the one reading Offline above, stays visible; column 0
        // is not checked here.
        for (int column = 1; column <= 10; column++)
            EXPECT_EQ(tree->isColumnHidden(column), column != 9) << column;
    }
    EXPECT_EQ(store.getDeviceNums(), 0); // the window empties the store when it goes
    QList<ONVIF_DEVICE_EX> again;
    getDevices(again);
    EXPECT_EQ(again.size(), 2);
}
