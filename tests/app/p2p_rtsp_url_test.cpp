// Remote stream addresses: how they split, and which camera of the agents' merged
// list a host part names — exactly, in list order, over the whole list.
#include "app/p2p_rtsp_url.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The merged list as an agent session publishes it.
class ListRegistry : public P2PRegistry {
public:
    explicit ListRegistry(std::vector<p2p_device_info> devices) : devices_(std::move(devices)) {}
    int listDevices(p2p_device_info* buffer, int capacity) override
    {
        const int n = static_cast<int>(devices_.size());
        if (buffer == nullptr)
            return n;
        for (int i = 0; i < n && i < capacity; i++)
            buffer[i] = devices_[static_cast<size_t>(i)];
        return n;
    }
    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string&) override { return nullptr; }

private:
    std::vector<p2p_device_info> devices_;
};

p2p_device_info device(const char* uuid, const char* xaddr, const char* ip, int port, const char* first = "")
{
    p2p_device_info d {};
    snprintf(d.uuid, sizeof(d.uuid), "%s", uuid);
    snprintf(d.xaddr, sizeof(d.xaddr), "%s", xaddr);
    snprintf(d.ip, sizeof(d.ip), "%s", ip);
    d.port = port;
    snprintf(d.first_uri, sizeof(d.first_uri), "%s", first);
    return d;
}

// Forty cameras of one agent: "cam1" is the 36th, after "cam10" and its kin, so a
// host part contained in another address, or a cut of the list, picks another one.
std::vector<p2p_device_info> fortyCameras()
{
    std::vector<p2p_device_info> list;
    for (int n = 10; n < 45; n++) {
        char name[32];
        char xaddr[96];
        char ip[32];
        snprintf(name, sizeof(name), "uuid-cam%d", n);
        snprintf(xaddr, sizeof(xaddr), "p2p://cam%d/onvif/device_service", n);
        snprintf(ip, sizeof(ip), "10.0.0.%d", n);
        list.push_back(device(name, xaddr, ip, 80));
    }
    list.push_back(device("uuid-cam1", "p2p://cam1/onvif/device_service", "10.0.0.1", 80));
    list.push_back(device("uuid-lobby", "p2p://10.0.9.9:8080/onvif/device_service", "10.0.9.9", 8080,
                          "rtsp://p2p://lobby-7/stream1/x"));
    list.push_back(device("uuid-ip-first", "p2p://192.168.1.5:80/onvif/device_service", "192.168.1.6", 81));
    list.push_back(device("uuid-ip-second", "p2p://other/onvif/device_service", "192.168.1.5", 80));
    list.push_back(device("uuid-last", "p2p://yard/onvif/device_service", "172.16.0.40", 554));
    return list;
}

class P2PRtspUrl : public testing::Test {
protected:
    void SetUp() override { p2p_register_registry(std::make_shared<ListRegistry>(fortyCameras())); }
    void TearDown() override { p2p_register_registry(nullptr); }
};

TEST_F(P2PRtspUrl, ParseTable)
{
    ASSERT_EQ(p2p_list_devices(nullptr, 0), 40);
    struct Case {
        const char* address;
        bool ok;
        const char* uuid;
        const char* path;
    };
    const Case cases[] = {
        // The host part must name one camera exactly: "cam1" is not "cam10".
        {"rtsp://p2p://cam1/stream1/x", true, "uuid-cam1", "stream1"},
        {"rtsp://p2p://cam10/main/x", true, "uuid-cam10", "main"},
        {"rtsp://p2p://cam/main/x", false, "", ""},
        {"rtsp://p2p://CAM1/main/x", false, "", ""},
        {"rtsp://p2p://am1/main/x", false, "", ""},
        // "ip:port", the service address's host, an advertised address's host.
        {"rtsp://p2p://10.0.0.1:80/main/x", true, "uuid-cam1", "main"},
        {"rtsp://p2p://10.0.9.9:8080/sub/y/z", true, "uuid-lobby", "sub"},
        {"rtsp://p2p://lobby-7/stream2/x", true, "uuid-lobby", "stream2"},
        {"rtsp://p2p://lobby/stream2/x", false, "", ""},
        // In list order: the first camera whose service address names the host
        // comes before a later one whose "ip:port" equals it.
        {"rtsp://p2p://192.168.1.5:80/main/x", true, "uuid-ip-first", "main"},
        // The last of the list is reached.
        {"rtsp://p2p://172.16.0.40:554/main/x", true, "uuid-last", "main"},
        {"rtsp://p2p://yard/main/x", true, "uuid-last", "main"},
        // Either scheme in any case; "rtsp://" may be left out.
        {"RTSP://P2P://cam1/stream1/x", true, "uuid-cam1", "stream1"},
        {"p2p://cam1/stream1/x", true, "uuid-cam1", "stream1"},
        // Addresses that do not split.
        {"rtsp://p2p://cam1/stream1", false, "", ""},
        {"rtsp://p2p://cam1", false, "", ""},
        {"rtsp://p2p:///stream1/x", false, "", ""},
        {"rtsp://p2p://cam1//x", false, "", ""},
        {"rtsp://p2p://", false, "", ""},
        {"rtsp://cam1/stream1/x", false, "", ""},
        {"http://p2p://cam1/stream1/x", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        QString uuid = QStringLiteral("stale");
        QString path = QStringLiteral("stale");
        EXPECT_EQ(parseP2pRtspUrl(QString::fromUtf8(c.address), &uuid, &path), c.ok) << c.address;
        EXPECT_EQ(uuid, QString::fromUtf8(c.uuid)) << c.address;
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.address;
    }
}

TEST_F(P2PRtspUrl, NoAgentListsNothing)
{
    p2p_register_registry(nullptr);
    QString uuid;
    QString path;
    EXPECT_FALSE(parseP2pRtspUrl(QStringLiteral("rtsp://p2p://cam1/stream1/x"), &uuid, &path));
    EXPECT_TRUE(uuid.isEmpty());
    EXPECT_TRUE(path.isEmpty());
}

TEST(P2PRtspUrlParts, HostOfAnAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://p2p://u-1/stream1", "u-1"}, {"P2P://10.0.0.1:80/onvif", "10.0.0.1:80"}, {"p2p://solo", "solo"},
        {"http://10.0.0.1/onvif", ""}, {"rtsp://cam/x", ""}, {"", ""},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(p2pAddressHost(QString::fromUtf8(address)), QString::fromUtf8(host)) << address;
}

} // namespace
