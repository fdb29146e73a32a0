// Reading the agent's "devlist": the item keys and their defaults, the login of an
// item without one, xaddr normal form, the bounds on profiles and fields, and the
// messages that leave the previous list in force.
#include "p2p/control/p2p_devlist.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace {

using json = nlohmann::json;

// Sends the message through its text form, as the reader takes a string and not a json value. The
// check is an EXPECT, so the list is returned even after a failure; callers that index into it
// assert its size first.
P2PDeviceList read(const json& message, bool expectOk = true)
{
    P2PDeviceList list;
    EXPECT_EQ(p2pReadDeviceList(message.dump(), &list), expectOk) << message.dump().substr(0, 200);
    return list;
}

// A braced list of pairs that start with a string becomes a JSON object in nlohmann::json. The
// tests therefore wrap their items in json::array, which stays an array whatever it holds.
json devlist(const json& items)
{
    return {{"type", "devlist"}, {"items", items}};
}

TEST(DeviceList, KeysAndDefaults)
{
    // Four items go in and three records come out. The item without a uuid is skipped and does not
    // fail the message, so cam-2 is record 1 and cam-3 is record 2.
    const P2PDeviceList list = read(devlist(json::array({
        {{"uuid", "cam-1"}, {"ip", "192.168.1.20"}, {"port", 8080}, {"xaddr", "http://192.168.1.20:8080/onvif/device_service"},
            {"name", "Yard"}, {"model", "SIM-2"}, {"mac", "00:11"}, {"firmware", "1.2"}, {"manufacturer", "Vextora"},
            {"online", false}, {"auth", {{"user", "admin"}, {"pass", "secret"}}}},
        {{"name", "no uuid"}},
        {{"uuid", "cam-2"}, {"online", 0}},
        {{"uuid", "cam-3"}, {"online", true}, {"auth", {{"user", "viewer"}}}},
    })));
    ASSERT_EQ(list.devices.size(), 3u);
    const p2p_device_info& a = list.devices[0];
    EXPECT_STREQ(a.uuid, "cam-1");
    EXPECT_STREQ(a.ip, "192.168.1.20");
    EXPECT_EQ(a.port, 8080);
    // The scheme is swapped and the host, port and path stay as sent.
    EXPECT_STREQ(a.xaddr, "p2p://192.168.1.20:8080/onvif/device_service");
    EXPECT_STREQ(a.name, "Yard");
    EXPECT_STREQ(a.model, "SIM-2");
    EXPECT_STREQ(a.mac, "00:11");
    EXPECT_STREQ(a.firmware, "1.2");
    EXPECT_STREQ(a.manufacturer, "Vextora");
    EXPECT_EQ(a.online, 0);
    // The message has no key for this; the reader sets it itself.
    EXPECT_EQ(a.listed, 1);
    EXPECT_STREQ(a.user, "admin");
    EXPECT_STREQ(a.pass, "secret");
    const p2p_device_info& b = list.devices[1];
    EXPECT_STREQ(b.name, "Unknown");
    EXPECT_STREQ(b.xaddr, "p2p://");
    // online may come as a number or a boolean: 0 stays 0 here, false became 0 above and true
    // becomes 1 below.
    EXPECT_EQ(b.online, 0);
    EXPECT_EQ(b.port, 0);
    EXPECT_EQ(list.devices[2].online, 1);
}

// No built-in account: a camera listed without a login has none, and asks for one.
TEST(DeviceList, ACameraWithoutLoginHasAnEmptyOne)
{
    // An auth that is not an object counts as no login: "admin:admin" is not split into user and
    // password, and the camera is still listed. A user of the wrong type inside an auth object is
    // different and refuses the whole message, as the last test shows.
    const P2PDeviceList list = read(devlist(json::array({
        {{"uuid", "no-auth"}},
        {{"uuid", "user-only"}, {"auth", {{"user", "viewer"}}}},
        {{"uuid", "auth-not-object"}, {"auth", "admin:admin"}},
    })));
    ASSERT_EQ(list.devices.size(), 3u);
    EXPECT_STREQ(list.devices[0].user, "");
    EXPECT_STREQ(list.devices[0].pass, "");
    EXPECT_STREQ(list.devices[1].user, "viewer");
    EXPECT_STREQ(list.devices[1].pass, "");
    EXPECT_STREQ(list.devices[2].user, "");
    EXPECT_STREQ(list.devices[2].pass, "");
}

TEST(DeviceList, XaddrNormalForm)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://10.0.0.5/onvif/device_service", "p2p://10.0.0.5/onvif/device_service"},
        {"https://10.0.0.5:443/onvif/device_service", "p2p://10.0.0.5:443/onvif/device_service"},
        {"p2p://cam/onvif/device_service", "p2p://cam/onvif/device_service"},
        {"10.0.0.5:80", "p2p://10.0.0.5:80"},
        {"HTTP://10.0.0.5/x", "p2p://HTTP://10.0.0.5/x"},
        {"", "p2p://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p2pNormalisedXaddr(c.in), c.out) << c.in;
}

TEST(DeviceList, ProfilesWithinTheirBounds)
{
    // 300 valid profiles, numbered 0 to 299, to go past the limit for one device.
    json many = json::array();
    for (int i = 0; i < 300; ++i)
        many.push_back({{"uri", "rtsp://p2p://cam-1/p" + std::to_string(i)}, {"name", "p"}, {"token", "t"}});
    // Each character takes three bytes in UTF-8 but one UTF-16 unit, so the test can tell a limit
    // in units from a limit in bytes: 100 characters are 300 bytes and 100 units.
    std::string longNameUtf8;
    for (int i = 0; i < 100; ++i)
        longNameUtf8 += "\xe6\x91\x84";
    // The prefix is 19 bytes long, so 237 more make a URI of exactly 256 bytes, which is already
    // too long and is dropped.
    const std::string uri256 = "rtsp://p2p://cam-2/" + std::string(256 - 19, 'x');
    json odd = json::array({
        {{"uri", "RTSP://P2P://cam-2/upper"}, {"name", "Main Stream"}, {"token", std::string(100, 't')}},
        {{"uri", uri256}, {"name", "long"}},
        {{"uri", "rtsp://10.0.0.5/direct"}, {"name", "direct"}},
        "not an object",
        {{"name", "no uri"}},
        {{"uri", 5}},
        {{"uri", "rtsp://p2p://cam-2/stream2"}, {"name", longNameUtf8}, {"token", std::string(99, 'k')}},
        {{"uri", "rtsp://p2p://cam-2/stream3"}, {"name", 7}, {"token", 7}},
    });
    const P2PDeviceList list = read(devlist(json::array({
        {{"uuid", "cam-1"}, {"profiles", many}},
        {{"uuid", "cam-2"}, {"profiles", odd}},
        {{"uuid", "cam-2"}, {"profiles", json::array({{{"uri", "rtsp://p2p://cam-2/again"}}})}},
    })));
    ASSERT_EQ(list.devices.size(), 3u); // a repeated uuid gives two records...
    EXPECT_EQ(list.profiles.at("cam-1").size(), kP2PMaxProfilesPerDevice);
    // Numbers start at 0, so p255 at the end means the first 256 were kept in message order and
    // the last 44 were dropped.
    EXPECT_EQ(list.profiles.at("cam-1").back().uri, "rtsp://p2p://cam-1/p255");
    const auto& profiles = list.profiles.at("cam-2"); // ...and one profile list
    // Three from the first cam-2 record and one from the repeated record, which adds to the list
    // instead of replacing it.
    ASSERT_EQ(profiles.size(), 4u);
    // The prefix is matched without regard to case, but the URI is stored as it was spelled.
    EXPECT_EQ(profiles[0].uri, "RTSP://P2P://cam-2/upper");
    EXPECT_EQ(profiles[0].name, "Main Stream");
    EXPECT_EQ(profiles[0].token, ""); // 100 bytes: too long for a token
    EXPECT_EQ(profiles[1].uri, "rtsp://p2p://cam-2/stream2");
    EXPECT_EQ(profiles[1].name, longNameUtf8.substr(0, 80 * 3)); // 80 UTF-16 code units
    EXPECT_EQ(profiles[1].token, std::string(99, 'k'));
    // A name or token that is no string is left empty and the profile stays, because only the URI
    // decides whether a profile is kept.
    EXPECT_EQ(profiles[2].name, "");
    EXPECT_EQ(profiles[2].token, "");
    EXPECT_EQ(profiles[3].uri, "rtsp://p2p://cam-2/again");
    // The record's advertised addresses: the first and the numbered ones.
    EXPECT_STREQ(list.devices[1].first_uri, "RTSP://P2P://cam-2/upper");
    EXPECT_STREQ(list.devices[1].main_uri, "RTSP://P2P://cam-2/upper");
    // stream2 is the seventh entry of the message but the second one kept, and it is found at
    // index 1.
    EXPECT_STREQ(list.devices[1].stream_uri[1], "rtsp://p2p://cam-2/stream2");
}

TEST(DeviceList, FieldCopiesAreCutAndEnded)
{
    // Two-byte characters over the field's end are cut whole.
    std::string name;
    // 100 characters of two bytes make 200 bytes, more than the field takes.
    for (int i = 0; i < 100; ++i)
        name += "\xc3\xa9";
    const P2PDeviceList list = read(devlist(json::array({
        {{"uuid", std::string(200, 'u')}, {"name", name}, {"xaddr", "http://" + std::string(400, 'h')},
            {"model", std::string(1000, 'm')}, {"port", 1e30}, {"online", -5}},
    })));
    ASSERT_EQ(list.devices.size(), 1u);
    const p2p_device_info& d = list.devices[0];
    // strnlen stops at the field's size, so a missing end mark would show as a wrong length and
    // not as a read past the field.
    EXPECT_EQ(strnlen(d.uuid, sizeof(d.uuid)), sizeof(d.uuid) - 1);
    EXPECT_EQ(strnlen(d.name, sizeof(d.name)), 126u); // 63 whole characters
    EXPECT_EQ(std::string(d.name), name.substr(0, 126));
    EXPECT_EQ(strnlen(d.xaddr, sizeof(d.xaddr)), sizeof(d.xaddr) - 1);
    // The scheme is replaced before the cut, so the long address still begins with the normal
    // prefix.
    EXPECT_EQ(std::string(d.xaddr).rfind("p2p://hhh", 0), 0u);
    EXPECT_EQ(strnlen(d.model, sizeof(d.model)), sizeof(d.model) - 1);
    // 1e30 does not fit an int and comes out as the largest one. Casting such a double directly
    // would be undefined behaviour.
    EXPECT_EQ(d.port, 2147483647);
    // A number is stored as sent, not reduced to 0 or 1.
    EXPECT_EQ(d.online, -5);
}

TEST(DeviceList, MessagesThatKeepThePreviousList)
{
    // The first three rows lack an items array. The others have one bad item each, and that is
    // enough to refuse the whole message, even where the uuid is good.
    const json bad[] = {
        {{"type", "devlist"}},
        {{"type", "devlist"}, {"items", {{"uuid", "x"}}}},
        {{"type", "devlist"}, {"items", "cam-1"}},
        devlist(json::array({{{"uuid", 5}}})),
        devlist(json::array({"not an object"})),
        devlist(json::array({{{"uuid", "ok"}, {"name", 5}}})),
        devlist(json::array({{{"uuid", "ok"}, {"port", "80"}}})),
        devlist(json::array({{{"uuid", "ok"}, {"online", "yes"}}})),
        devlist(json::array({{{"uuid", "ok"}, {"auth", {{"user", 1}}}}})),
    };
    for (const json& message : bad) {
        P2PDeviceList list;
        // The list is filled beforehand, so a reader that cleared or partly filled it before
        // finding the error would be caught.
        list.devices.resize(1);
        strcpy(list.devices[0].uuid, "previous");
        EXPECT_FALSE(p2pReadDeviceList(message.dump(), &list)) << message.dump();
        ASSERT_EQ(list.devices.size(), 1u);
        EXPECT_STREQ(list.devices[0].uuid, "previous");
    }
    P2PDeviceList list;
    // Text that does not parse gives false; a parse exception must not reach the caller.
    EXPECT_FALSE(p2pReadDeviceList("{not json", &list));
    // An empty list is a list.
    EXPECT_TRUE(read(devlist(json::array())).devices.empty());
}

} // namespace
