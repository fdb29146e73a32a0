// Stream addresses fitted to the address a camera is reached by, with the
// is-local question answered by the test.
#include "app/device_read_routes.h"

#include "onvif/model/onvif_list.h"
#include "tests/app/device_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Puts one stream address at a time into a device record with a single profile, runs
// streamUriCheck and compares what is left in StreamUri. The lambda supplies the is-local answer
// and checks that the question is about the service host, not the stream's. Each case builds its
// own record, so no address carries over.
TEST(StreamUriCheck, FitsAddressesToTheServiceHost)
{
    // In the last case zone 2 is written as %252, because the percent sign before it is itself
    // escaped as %25 inside an address.
    struct Case {
        const char* name;
        const char* host;
        bool local;
        const char* given;
        const char* expected;
    } cases[] = {
        {"local network: unchanged", "192.168.1.20", true, "rtsp://10.1.1.5:554/live", "rtsp://10.1.1.5:554/live"},
        {"forwarded port: device host, port and path kept", "203.0.113.7", false, "rtsp://10.1.1.5:8554/ch1?s=1",
            "rtsp://203.0.113.7:8554/ch1?s=1"},
        {"no port stays without port", "203.0.113.7", false, "rtsp://10.1.1.5/live", "rtsp://203.0.113.7/live"},
        {"login kept", "203.0.113.7", false, "rtsp://u:p@10.1.1.5:554/a", "rtsp://u:p@203.0.113.7:554/a"},
        {"same host in other case: unchanged", "cam.example", false, "rtsp://CAM.example/a", "rtsp://CAM.example/a"},
        {"link-local IPv6 takes the zone", "fe80::1%2", true, "rtsp://[fe80::1]:554/a", "rtsp://[fe80::1%252]:554/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ONVIF_DEVICE_EX device = vxtest::makeDevice(c.host, 80);
        ONVIF_PROFILE* profile = onvif_add_profile(&device.onvif_device.profiles);
        ASSERT_NE(profile, nullptr);
        snprintf(profile->StreamUri, sizeof(profile->StreamUri), "%s", c.given);
        streamUriCheck(&device, [&](const char* host) {
            EXPECT_STREQ(host, c.host);
            return c.local;
        });
        EXPECT_STREQ(profile->StreamUri, c.expected);
        // The profile list was allocated for this record, which does not free it when it goes out
        // of scope.
        onvif_free_profiles(&device.onvif_device.profiles);
    }
}

} // namespace
