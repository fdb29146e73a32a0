// How questions and dialog titles name a camera: the tree's name with the address,
// in the tree's compact and full row styles, and the address alone while the
// camera is not read yet.
#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vxtest;

namespace {

class DeviceCaptionTest : public StoreTest {};

void describe(ONVIF_DEVICE_EX* device, const char* maker, const char* model)
{
    auto& info = device->onvif_device.DeviceInformation;
    snprintf(info.Manufacturer, sizeof(info.Manufacturer), "%s", maker);
    snprintf(info.Model, sizeof(info.Model), "%s", model);
}

} // namespace

TEST_F(DeviceCaptionTest, NamesTheCameraOnOneLineWithItsAddress)
{
    struct Case {
        bool compact;
        bool read;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, "Acme DomeX · 10.0.0.5"},
        {false, true, "Acme DomeX · 10.0.0.5"},
        {true, false, "10.0.0.5"},
        {false, false, "10.0.0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "compact " << c.compact << ", read " << c.read);
        store = std::make_unique<DeviceData>();
        g_pDevData = store.get();
        model = store->deviceModel;
        if (c.compact)
            model->useCompactRows();
        ONVIF_DEVICE_EX* device = add(makeDevice("10.0.0.5", 8080, "urn:uuid:cam", 1));
        if (c.read)
            describe(device, "Acme", "DomeX");
        EXPECT_EQ(deviceCaption(device), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(deviceCaption(nullptr), QString());
}
