// A remote device's profile for a stream address: by the token its agent advertises,
// else by the address's path, with the tests' fake registry as the agent.
#include "app/p2p_control_profile.h"

#include "app/p2p_registry_hook.h"
#include "app/text_field.h"
#include "tests/app/model_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class AdvertisingPeer : public P2PPeerLink {
public:
    bool controlChannelOpen() const override { return true; }
    int overallSessionState() const override { return 4; }
    std::vector<AdvertisedProfile> advertisedProfiles(const std::string& uuid) const override
    {
        return uuid == "cam-1" ? profiles : std::vector<AdvertisedProfile> {};
    }
    std::vector<AdvertisedProfile> profiles;
};

class OnePeerRegistry : public P2PRegistry {
public:
    int listDevices(p2p_device_info*, int) override { return 0; }
    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        return uuid == "cam-1" ? peer : nullptr;
    }
    std::shared_ptr<AdvertisingPeer> peer = std::make_shared<AdvertisingPeer>();
};

struct RemoteRecord {
    ONVIF_DEVICE_EX d;
    ONVIF_PROFILE p[3];
    RemoteRecord()
    {
        memset(&d, 0, sizeof(d));
        memset(p, 0, sizeof(p));
        d.is_p2p = 1;
        copyTextField(d.onvif_device.binfo.XAddr.host, QString("p2p://cam-1"));
        const char* tokens[] = {"main", "sub", "other"};
        const char* uris[] = {"rtsp://10.0.0.5/stream1", "rtsp://10.0.0.5/stream2", "rtsp://10.0.0.5/stream2?x=1"};
        for (int i = 0; i < 3; ++i) {
            copyTextField(p[i].token, QString(tokens[i]));
            copyTextField(p[i].StreamUri, QString(uris[i]));
            p[i].next = i < 2 ? &p[i + 1] : nullptr;
        }
        d.onvif_device.profiles = &p[0];
    }
};

} // namespace

TEST(P2PControlProfile, AdvertisedTokenElsePath)
{
    RemoteRecord r;
    EXPECT_EQ(p2pOnvifDeviceUuid(&r.d), "cam-1");
    // Without an agent: the address's path, and its query when the path is shared.
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/stream1"), &r.p[0]);
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/stream2?x=1"), &r.p[2]);
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/stream2?y=2"), nullptr); // two path matches
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/none"), nullptr);

    auto registry = std::make_shared<OnePeerRegistry>();
    vxtest::RegistryScope scope(registry);
    registry->peer->profiles = {{"rtsp://p2p://cam-1/a", "Main", "sub"}, {"rtsp://p2p://cam-1/b", "Sub", ""}};
    struct Case {
        const char* name;
        const char* address;
        const ONVIF_PROFILE* expected;
    };
    const std::vector<Case> cases = {
        {"advertised token", "rtsp://p2p://cam-1/a", &r.p[1]},
        {"advertised without token: by path", "rtsp://p2p://cam-1/stream1", &r.p[0]},
        {"not advertised: by path", "rtsp://p2p://cam-1/stream2?x=1", &r.p[2]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p2pOnvifProfileForUri(&r.d, c.address), c.expected) << c.name;
    // Two tokens for one address: none.
    registry->peer->profiles.push_back({"rtsp://p2p://cam-1/a", "Again", "main"});
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/a"), nullptr);
    // An advertised token that is no profile of the record: none.
    registry->peer->profiles = {{"rtsp://p2p://cam-1/a", "Main", "gone"}};
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/a"), nullptr);
    // A LAN device has none.
    r.d.is_p2p = 0;
    EXPECT_EQ(p2pOnvifProfileForUri(&r.d, "rtsp://p2p://cam-1/a"), nullptr);
    EXPECT_EQ(p2pOnvifProfileForUri(nullptr, "rtsp://p2p://cam-1/a"), nullptr);
}
