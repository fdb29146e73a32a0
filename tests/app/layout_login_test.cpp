// Layout file logins: what the file keeps of a zone's login, which zones need a
// password on opening, and which listed device may give it (only one reached at the
// address's own host and port).
#include "app/layout_file.h"
#include "app/layout_login.h"

#include "tests/app/device_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

LayoutZone zoneOf(const char* url, const char* acct, const char* pass)
{
    LayoutZone zone;
    zone.url = QString::fromUtf8(url);
    zone.acct = QString::fromUtf8(acct);
    zone.pass = QString::fromUtf8(pass);
    zone.ip = QStringLiteral("192.0.2.10");
    zone.port = 80;
    return zone;
}

// Addresses with and without user information: the written file holds no
// password anywhere, and reads back with the user the player would have used.
TEST(LayoutLogin, WrittenFileKeepsNoPassword)
{
    struct Case {
        const char* url;
        const char* acct;
        const char* pass;
        const char* fileUrl;  // the address as the file keeps it
        const char* fileAcct; // the user as the file keeps it
    };
    const Case cases[] = {
        {"rtsp://192.0.2.10:554/main", "admin", "S3cret", "rtsp://192.0.2.10:554/main", "admin"},
        {"rtsp://admin:S3cret@192.0.2.10:554/main", "", "", "rtsp://192.0.2.10:554/main", "admin"},
        {"rtsp://op%40site:S3cret@192.0.2.10/main", "admin", "S3cret", "rtsp://192.0.2.10/main", "op@site"},
        {"rtsps://viewer:S3cret@[fe80::1]:322/live?x=1", "", "", "rtsps://[fe80::1]:322/live?x=1", "viewer"},
        {"http://:S3cret@192.0.2.10/tunnel", "admin", "", "http://192.0.2.10/tunnel", "admin"},
        {"rtsp://a:S3cret@b:S3cret@192.0.2.10/main", "", "", "rtsp://192.0.2.10/main", "b"},
        // A bare "user@" carries no password (the player passes over it).
        {"rtsp://viewer@192.0.2.10/main", "admin", "S3cret", "rtsp://viewer@192.0.2.10/main", "admin"},
        {"rtsp://p2p://uuid-1/main", "admin", "S3cret", "rtsp://p2p://uuid-1/main", "admin"},
        {"", "", "", "", ""},
    };
    Layout layout;
    layout.rows = 1;
    layout.cols = int(std::size(cases));
    for (int i = 0; i < layout.cols; ++i) {
        LayoutZone zone = zoneOf(cases[i].url, cases[i].acct, cases[i].pass);
        zone.left = zone.right = i;
        layout.zones.append(zone);
    }
    const QByteArray bytes = LayoutFile::serialize(layout);
    EXPECT_FALSE(bytes.contains("S3cret")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("pass=")) << bytes.constData();
    const LayoutFile::ReadResult read = LayoutFile::parse(bytes);
    ASSERT_EQ(read.status, LayoutFile::ReadStatus::Ok);
    ASSERT_EQ(read.layout.zones.size(), layout.zones.size());
    for (int i = 0; i < layout.cols; ++i) {
        SCOPED_TRACE(cases[i].url);
        const LayoutZone& zone = read.layout.zones[i];
        EXPECT_EQ(zone.url, QString::fromUtf8(cases[i].fileUrl));
        EXPECT_EQ(zone.acct, QString::fromUtf8(cases[i].fileAcct));
        EXPECT_TRUE(zone.pass.isEmpty());
        EXPECT_EQ(zone.ip, QStringLiteral("192.0.2.10"));
        EXPECT_EQ(zone.port, 80);
    }
}

// A file written before passwords were left out still loads with them.
TEST(LayoutLogin, OlderFileWithPasswordsStillLoads)
{
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Layout rows=\"1\" cols=\"2\">\n"
                           "<zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" url=\"rtsp://192.0.2.10/main\" "
                           "acct=\"admin\" pass=\"pw&amp;1\" ip=\"192.0.2.10\" port=\"80\"/>\n"
                           "<zone left=\"1\" right=\"1\" top=\"0\" bottom=\"0\" url=\"rtsp://admin:pw2@192.0.2.11/main\" "
                           "acct=\"\" pass=\"\" ip=\"192.0.2.11\" port=\"80\"/>\n</Layout>\n";
    const LayoutFile::ReadResult read = LayoutFile::parse(old);
    ASSERT_EQ(read.status, LayoutFile::ReadStatus::Ok);
    ASSERT_EQ(read.layout.zones.size(), 2);
    EXPECT_EQ(read.layout.zones[0].pass, QStringLiteral("pw&1"));
    EXPECT_EQ(read.layout.zones[1].url, QStringLiteral("rtsp://admin:pw2@192.0.2.11/main"));
    for (const LayoutZone& zone : read.layout.zones)
        EXPECT_FALSE(LayoutLogin::lacksPassword(zone));
}

TEST(LayoutLogin, WhichZonesLackAPassword)
{
    const struct {
        LayoutZone zone;
        bool lacks;
    } cases[] = {
        {zoneOf("rtsp://192.0.2.10/main", "admin", ""), true},
        {zoneOf("rtsp://192.0.2.10/main", "admin", "pw"), false},
        {zoneOf("rtsp://admin:pw@192.0.2.10/main", "", ""), false},
        {zoneOf("rtsp://admin:@192.0.2.10/main", "admin", ""), false}, // an empty password, given
        {zoneOf("rtsp://192.0.2.10/main", "", ""), false},             // no login at all
        {zoneOf("", "admin", ""), false},                              // no stream
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutLogin::lacksPassword(c.zone), c.lacks) << c.zone.url.toStdString() << " " << c.zone.acct.toStdString();
}

// The device's password goes only to its own host and port: its service address,
// its stream addresses (default ports included) and its remembered LAN address.
TEST(LayoutLogin, DeviceLoginOnlyWhereTheDeviceIsReached)
{
    DeviceData store;
    ONVIF_DEVICE_EX record = vxtest::makeDevice("192.0.2.10", 8080);
    snprintf(record.onvif_device.username, sizeof(record.onvif_device.username), "admin");
    snprintf(record.onvif_device.password, sizeof(record.onvif_device.password), "devicePw");
    ONVIF_DEVICE_EX* device = store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    ONVIF_PROFILE* profile = onvif_add_profile(&device->onvif_device.profiles);
    snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://Cam.Example/main");
    onvif_XAddr lan {};
    snprintf(lan.host, sizeof(lan.host), "fe80::10");
    lan.port = 8080;
    ASSERT_TRUE(store.rememberLanAddress(device, lan));
    ONVIF_DEVICE_EX other = vxtest::makeDevice("192.0.2.20", 80);
    snprintf(other.onvif_device.username, sizeof(other.onvif_device.username), "viewer");
    snprintf(other.onvif_device.password, sizeof(other.onvif_device.password), "otherPw");
    ASSERT_NE(store.addDevice(&other), nullptr);

    const struct {
        const char* url;
        const char* acct;
        const char* password; // null: no device answers
    } cases[] = {
        {"rtsp://cam.example:554/main", "admin", "devicePw"},
        {"rtsp://CAM.EXAMPLE/other", "admin", "devicePw"},
        {"http://192.0.2.10:8080/tunnel", "admin", "devicePw"},
        {"rtsp://[fe80::10]:554/main", "admin", "devicePw"},
        {"rtsp://[fe80::10]:8080/main", "admin", "devicePw"},
        {"rtsp://192.0.2.20/main", "viewer", nullptr}, // the other device has no stream on 554
        {"http://192.0.2.20/tunnel", "viewer", "otherPw"},
        {"rtsp://cam.example:8554/main", "admin", nullptr},
        {"rtsp://192.0.2.10/main", "admin", "devicePw"}, // the service host at a stream's port
        {"rtsp://192.0.2.10:9000/main", "admin", nullptr},
        {"rtsp://192.0.2.99:8080/main", "admin", nullptr},
        {"rtsp://cam.example/main", "operator", nullptr},
        {"rtsp://p2p://cam.example/main", "admin", nullptr},
        {"ftp://cam.example/main", "admin", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<LayoutLogin::Login> login =
            LayoutLogin::deviceLogin(zoneOf(c.url, c.acct, ""), store);
        ASSERT_EQ(login.has_value(), c.password != nullptr);
        if (login) {
            EXPECT_EQ(login->password, QString::fromUtf8(c.password));
            EXPECT_EQ(login->user, QString::fromUtf8(c.acct));
        }
    }
    store.clearDevices();
}

} // namespace
