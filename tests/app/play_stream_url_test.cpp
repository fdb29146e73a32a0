// "Play stream URL…" without a widget: which typed addresses are taken, which hosts
// get the device's login, and the address offered first.
#include "app/play_stream_url.h"

#include "tests/app/device_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PlayStreamUrl, TypedAddresses)
{
    struct Case {
        const char* answer;
        bool taken;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1:8554/h264", true},
        {"rtsps://cam.example:322/live", true},
        {"https://cam.example/tunnel", true},
        {"http://cam.example/tunnel", true},
        {"RTSP://CAM.EXAMPLE/x", true},
        {"rtsps\\://cam.example/live", true}, // the cameras' escaped form is repaired first
        {"rtsp://admin@127.0.0.1/h264", false},
        {"rtsp://admin:secret@127.0.0.1/h264", false},
        {"rtsp://:secret@127.0.0.1/h264", false},
        {"rtsp://127.0.0.1/h264#frame", false},
        {"rtsp:///h264", false},
        {"ftp://127.0.0.1/h264", false},
        {"ws://127.0.0.1/h264", false},
        {"camera in the hall", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayStreamUrl::parse(QString::fromUtf8(c.answer)).has_value(), c.taken) << c.answer;
}

TEST(PlayStreamUrl, LoginGoesOnlyToTheDevicesOwnHosts)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice("127.0.0.1", 8080);
    ONVIF_PROFILE* profile = onvif_add_profile(&device.onvif_device.profiles);
    snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://Cam.Local:554/main");
    DeviceData::LanAddresses lan;
    snprintf(lan.ipv6.host, sizeof(lan.ipv6.host), "fe80::1");
    lan.ipv6.port = 8080;
    const QStringList hosts = PlayStreamUrl::loginHosts(&device, lan);

    struct Case {
        const char* url;
        bool login;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1:8554/h264", true},
        {"rtsps://127.0.0.1/h264", true},
        {"rtsp://cam.local/other", true},
        {"rtsp://[FE80::1]:554/x", true},
        {"rtsp://[fe80:0:0::1]/x", true},
        {"rtsp://localhost:8554/h264", false},
        {"rtsp://127.0.0.2/h264", false},
        {"rtsp://attacker.example/h264", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayStreamUrl::getsLogin(QUrl(QString::fromUtf8(c.url)), hosts), c.login) << c.url;
    EXPECT_TRUE(PlayStreamUrl::loginHosts(nullptr, lan).isEmpty());
    onvif_free_profiles(&device.onvif_device.profiles);
}

TEST(PlayStreamUrl, OfferedAddress)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice("127.0.0.1", 8080);
    EXPECT_TRUE(PlayStreamUrl::defaultText(&device, {}).isEmpty()) << "no current profile";
    EXPECT_TRUE(PlayStreamUrl::defaultText(nullptr, {}).isEmpty());
    ONVIF_PROFILE* profile = onvif_add_profile(&device.onvif_device.profiles);
    snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://admin:pw@127.0.0.1:8554/Profile 1");
    device.onvif_device.curProfile = profile;
    EXPECT_EQ(PlayStreamUrl::defaultText(&device, {}), QStringLiteral("rtsp://127.0.0.1:8554/Profile%201"));
    onvif_free_profiles(&device.onvif_device.profiles);
}

} // namespace
