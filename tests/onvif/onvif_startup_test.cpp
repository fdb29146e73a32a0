// The onvif layer's start-up: the kit comes up and the camera-clock re-read of
// WS-Security is the real GetSystemDateAndTime. The layer's test executable
// starts through it, as the application does.
#include "onvif/onvif_startup.h"

#include "onvif/core/onvif_transport.h"
#include "onvif/core/onvif_wsse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

int vx_test_layer_startup()
{
    return onvif_startup();
}

namespace {

int g_fake_calls = 0;

int fake_reread(ONVIF_DEVICE*)
{
    g_fake_calls++;
    return 0;
}

TEST(OnvifStartup, PutsTheRealClockReadOnTheHook)
{
    EXPECT_EQ(1, onvif_startup());
    onvif_set_clock_reread_hook(fake_reread);
    EXPECT_EQ(1, onvif_startup());

    // A camera clock carried past its midnight is read again; the device is
    // not reachable (nothing listens on port 1), so the real read fails with a
    // connect failure and the Created time falls back to the host clock.
    ONVIF_DEVICE dev;
    memset(&dev, 0, sizeof(dev));
    onvif_initDevice(&dev, "127.0.0.1", 1, 0);
    onvif_SetReqTimeout(&dev, 2000);
    dev.timeType = 2;
    dev.devTime.Time = {23, 59, 50};
    dev.devTime.Date = {2000, 1, 1};
    dev.fetchTime = time(nullptr) - 30;
    char created[64];
    EXPECT_EQ(20, onvif_get_created_time(&dev, created, sizeof(created)));
    EXPECT_EQ(0, g_fake_calls);
    EXPECT_EQ(ONVIF_ERR_CONNECT, dev.errCode) << "the real read went to the network";
    EXPECT_EQ(0, dev.timeType);
    EXPECT_NE(0, strncmp(created, "2000-01-01T", 11)) << created;
}

} // namespace
