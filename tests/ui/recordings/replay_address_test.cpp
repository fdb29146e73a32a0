// Replay addresses: the relay form of a remote device's address, the move onto
// the device host outside the local networks (credentials kept inside the user
// information, a user name also without its password, IPv6 bracketed, nothing cut) and which hosts get the login.
#include "app/replay_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplayAddress, WrapsForTheRelay)
{
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"rtsp://10.1.2.3:554/replay/1", "rtsp://p2p://10.1.2.3:554/replay/1"},
        {"RTSP://10.1.2.3/replay/1", "rtsp://p2p://10.1.2.3/replay/1"},
        {"rtsp://p2p://5b1e9c2a/replay/1", "rtsp://p2p://5b1e9c2a/replay/1"},
        {"p2p://5b1e9c2a/replay/1", "rtsp://p2p://5b1e9c2a/replay/1"},
        {"10.1.2.3/replay/1", "rtsp://p2p://10.1.2.3/replay/1"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(wrapRtspForP2P(r.in).toStdString(), r.out) << r.in;
}

TEST(ReplayAddress, MovesOntoTheDeviceHostOutsideTheLocalNetworks)
{
    const ReplayAddress::IsLocal remote = [](const char*) { return false; };
    const ReplayAddress::IsLocal local = [](const char*) { return true; };
    const struct {
        std::string address;
        const char* host;
        bool local;
        std::string expected;
    } rows[] = {
        {"rtsp://192.168.1.20:554/replay/1", "203.0.113.5", false, "rtsp://203.0.113.5:554/replay/1"},
        {"rtsp://192.168.1.20/replay/1", "203.0.113.5", false, "rtsp://203.0.113.5/replay/1"},
        {"rtsp://CAM.example/replay/1", "cam.EXAMPLE", false, "rtsp://CAM.example/replay/1"},
        {"rtsp://192.168.1.20/replay/1", "203.0.113.5", true, "rtsp://192.168.1.20/replay/1"},
        // Credentials are kept decoded by the split and encoded again, so they
        // cannot end the user information early and name another host.
        {"rtsp://admin:p%40ss%2Fw%3Ard@192.168.1.20/replay/1", "203.0.113.5", false,
            "rtsp://admin:p%40ss%2Fw%3Ard@203.0.113.5/replay/1"},
        // A user name without a password stays, for the camera's challenge to ask for
        // the password; a password without a user name logs in nobody.
        {"rtsp://admin@192.168.1.20/replay/1", "203.0.113.5", false, "rtsp://admin@203.0.113.5/replay/1"},
        {"rtsp://ad%40min@192.168.1.20:554/replay/1", "203.0.113.5", false, "rtsp://ad%40min@203.0.113.5:554/replay/1"},
        {"rtsp://admin:@192.168.1.20/replay/1", "2001:db8::5", false, "rtsp://admin@[2001:db8::5]/replay/1"},
        {"rtsp://:secret@192.168.1.20/replay/1", "203.0.113.5", false, "rtsp://203.0.113.5/replay/1"},
        {"rtsp://192.168.1.20:554/replay/1", "2001:db8::5", false, "rtsp://[2001:db8::5]:554/replay/1"},
        // 299 bytes in, and a rebuilt address of 300 bytes is no address at all.
        {("rtsp://192.168.1.20/" + std::string(279, 'p')), "203.0.113.5", false,
            "rtsp://203.0.113.5/" + std::string(279, 'p')},
        {("rtsp://192.168.1.20/" + std::string(279, 'p')), "203.0.113.55", false,
            "rtsp://203.0.113.55/" + std::string(279, 'p')},
        {("rtsp://192.168.1.20/" + std::string(279, 'p')), "cam-203-0-113-5.example", false, ""},
        {("rtsp://192.168.1.20/" + std::string(280, 'p')), "192.168.1.20", false, ""},
        {"", "203.0.113.5", false, ""},
    };
    for (const auto& r : rows) {
        const QString got = ReplayAddress::forDevice(QString::fromStdString(r.address), r.host, r.local ? local : remote);
        EXPECT_EQ(got.toStdString(), r.expected) << r.address << " on " << r.host;
        EXPECT_LE(got.toUtf8().size(), ReplayAddress::kMaxBytes);
    }
}

TEST(ReplayAddress, LoginGoesOnlyToTheDevicesOwnHosts)
{
    const QStringList hosts = {QStringLiteral("127.0.0.1"), QStringLiteral("cam.example"), QStringLiteral("2001:db8::5")};
    const struct {
        const char* address;
        bool login;
    } rows[] = {
        {"rtsp://127.0.0.1:8554/replay/Recording_1", true},
        {"rtsp://CAM.example/replay/1", true},
        {"rtsp://[2001:db8::5]:554/replay/1", true},
        {"rtsp://127.0.0.2:8554/replay/Recording_1", false},
        {"rtsp://elsewhere.example/replay/1", false},
        {"not an address", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ReplayAddress::getsLogin(QString::fromUtf8(r.address), hosts), r.login) << r.address;
}

} // namespace
