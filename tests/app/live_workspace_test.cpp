// Channel keys and the live workspace's stored maps.
#include "app/live_workspace.h"

#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(LiveWorkspace, ChannelKey)
{
    struct Case {
        LiveWorkspace::Channel channel;
        const char* key;
    };
    // The key is a compact JSON array. With an id it holds id and source, and host and port play
    // no part, so port 0 is fine there. Without an id it holds the lower-cased host, the port and
    // the source, and then an empty host or a port of 0 or 65536 gives an empty key.
    const Case cases[] = {
        {{QStringLiteral("urn:uuid:A"), QStringLiteral("Cam.local"), 80, QStringLiteral("src")}, "[\"urn:uuid:A\",\"src\"]"},
        {{QStringLiteral("urn:uuid:A"), QString(), 0, QString()}, "[\"urn:uuid:A\",\"\"]"},
        {{QString(), QStringLiteral("Cam.Local"), 80, QStringLiteral("s\"1")}, "[\"cam.local\",80,\"s\\\"1\"]"},
        {{QString(), QStringLiteral("cam"), 0, QString()}, ""},
        {{QString(), QStringLiteral("cam"), 65536, QString()}, ""},
        {{QString(), QString(), 80, QString()}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.channel.key(), QString::fromUtf8(c.key));
        // An empty key and an invalid channel are the same condition, so validity is derived from
        // the expected key.
        EXPECT_EQ(c.channel.isValid(), c.key[0] != '\0');
        EXPECT_EQ(LiveWorkspace::Channel::fromMap(c.channel.toMap()).key(), c.channel.key());
    }
    const LiveWorkspace::Channel upper {QString(), QStringLiteral("CAM"), 80, QString()};
    const LiveWorkspace::Channel lower {QString(), QStringLiteral("cam"), 80, QString()};
    EXPECT_EQ(upper.key(), lower.key());
    // Ids keep their case, unlike hosts: folding them would merge two different devices.
    const LiveWorkspace::Channel idUpper {QStringLiteral("ID"), QString(), 0, QString()};
    const LiveWorkspace::Channel idLower {QStringLiteral("id"), QString(), 0, QString()};
    EXPECT_NE(idUpper.key(), idLower.key());
    EXPECT_FALSE(LiveWorkspace::Channel::fromMap({}).isValid());
}

TEST(LiveWorkspace, ChannelForAndStoredMaps)
{
    vxtest::AppTestEnv env;
    ONVIF_DEVICE_EX device = vxtest::makeDevice("10.0.0.5", 8000, "urn:uuid:cam");
    const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(&device, QStringLiteral("src"));
    EXPECT_EQ(channel.id, QStringLiteral("urn:uuid:cam"));
    EXPECT_EQ(channel.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(channel.port, 8000);
    EXPECT_EQ(channel.source, QStringLiteral("src"));
    // The address alone marks the device as remote here, whatever the case of its schemes, and a
    // remote device gets no channel.
    snprintf(device.rtsp, sizeof(device.rtsp), "%s", "RTSP://P2P://x/stream1");
    EXPECT_FALSE(LiveWorkspace::channelFor(&device, QString()).isValid());
    // The address is cleared first so that the flag by itself has to cause the refusal.
    device.rtsp[0] = '\0';
    device.is_p2p = 1;
    EXPECT_FALSE(LiveWorkspace::channelFor(&device, QString()).isValid());
    EXPECT_FALSE(LiveWorkspace::channelFor(nullptr, QString()).isValid());

    EXPECT_TRUE(LiveWorkspace::read(QStringLiteral("views")).isEmpty());
    const QVariantMap map {{QStringLiteral("a"), 1}};
    EXPECT_TRUE(LiveWorkspace::write(QStringLiteral("views"), map));
    EXPECT_EQ(LiveWorkspace::read(QStringLiteral("views")), map);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("liveWorkspace/v1/views")));
    // A stored value that is not a map reads as an empty map.
    QSettings().setValue(QStringLiteral("liveWorkspace/v1/groups"), QStringLiteral("text"));
    EXPECT_TRUE(LiveWorkspace::read(QStringLiteral("groups")).isEmpty());
}

} // namespace
