// Remote-access settings: their defaults, the TURN password in the vault, and the
// ICE configuration made of them.
#include "p2p/session/p2p_ice_config.h"

#include "app/app_settings.h"
#include "app/secret_store.h"
#include "tests/app/memory_secret_store.h"
#include "tests/common/test_util.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>


namespace {

// Settings of the test's own, in a temporary folder.
class P2PSettingsTest : public testing::Test {
protected:
    // The names and the path come first because a default-constructed QSettings takes its file
    // from them. Cleared any earlier, the settings might be some other application's.
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
        QCoreApplication::setApplicationName(QStringLiteral("P2PSettingsTest"));
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(dir_.path()));
        QSettings().clear();
        store_ = std::make_shared<vxtest::MemorySecretStore>();
        // From here on passwords go to a store in memory, so the tests leave the system's own
        // password store alone.
        PasswordVault::setBackend(store_);
    }
    void TearDown() override
    {
        QSettings().clear();
        // A new empty store takes over, so a password saved by one test is not found by the next.
        PasswordVault::setBackend(std::make_shared<vxtest::MemorySecretStore>());
    }
    vxtest::TempDir dir_;
    std::shared_ptr<vxtest::MemorySecretStore> store_;
};

TEST_F(P2PSettingsTest, NothingIsSetByDefaultSoNoOutsideHostIsNamed)
{
    // Empty values matter here: a built-in server would make the client contact an outside host
    // that the user never chose.
    EXPECT_TRUE(getP2PSignalServer().isEmpty());
    EXPECT_TRUE(getP2PStunServers().isEmpty());
    EXPECT_TRUE(getP2PTurnServer().isEmpty());
    EXPECT_TRUE(getP2PTurnUser().isEmpty());
    EXPECT_FALSE(getP2PLoopbackOnly());
    EXPECT_FALSE(getP2PPreferIpv4());
    RtcPeerConfig config = p2pIceConfiguration(p2pIceSettingsFromApp());
    EXPECT_TRUE(config.ice_servers.empty());
    EXPECT_FALSE(config.loopback_only);
    EXPECT_FALSE(config.prefer_ipv4);
    // A session made from these settings stays idle.
    auto peer = std::make_shared<P2PRtcPeer>("AGENT1", "123456", p2pSessionConfigFromApp());
    // Without a signalling server, start has nothing to connect to: it makes no peer connection
    // and the state stays idle.
    peer->start();
    EXPECT_EQ(peer->overallSessionState(), P2PSessionIdle);
    EXPECT_EQ(peer->getPeerConnection(), nullptr);
}

TEST_F(P2PSettingsTest, SavedSettingsAndTheVaultMakeTheConfiguration)
{
    // The spaces around the address are deliberate; they must be gone when it is read back below.
    saveP2PSignalServer(QStringLiteral(" wss://signal.example.net/ "));
    saveP2PStunServers({QStringLiteral("stun.example.net:3478"), QStringLiteral("[2001:db8::1]:19302")});
    saveP2PTurnServer(QStringLiteral("198.51.100.7:3478"));
    saveP2PTurnUser(QStringLiteral("relayuser"));
    // The password has its own key in the vault and no save function among the settings. The step
    // is asserted because the TURN checks below depend on it.
    ASSERT_TRUE(PasswordVault::store(p2pTurnPasswordKey(), QStringLiteral("relay-secret")));
    saveP2PLoopbackOnly(true);
    saveP2PPreferIpv4(true);

    EXPECT_EQ(getP2PSignalServer(), QStringLiteral("wss://signal.example.net/"));
    // The password is in the vault, not in the settings file.
    QSettings().sync();
    // The sync before this writes pending values to the file. Without it, the search could succeed
    // merely because nothing had been written yet.
    EXPECT_EQ(vxtest::read_file(QSettings().fileName().toStdString()).find("relay-secret"), std::string::npos);

    RtcPeerConfig config = p2pIceConfiguration(p2pIceSettingsFromApp());
    // Two STUN servers in their saved order, then the TURN server. The settings hold plain
    // host:port, and the stun: or turn: scheme is added here, with the brackets of an IPv6 address
    // kept.
    ASSERT_EQ(config.ice_servers.size(), 3u);
    EXPECT_EQ(config.ice_servers[0].uri, "stun:stun.example.net:3478");
    EXPECT_EQ(config.ice_servers[1].uri, "stun:[2001:db8::1]:19302");
    EXPECT_EQ(config.ice_servers[2].uri, "turn:198.51.100.7:3478");
    EXPECT_EQ(config.ice_servers[2].user, "relayuser");
    EXPECT_EQ(config.ice_servers[2].password, "relay-secret");
    EXPECT_TRUE(config.loopback_only);
    EXPECT_TRUE(config.prefer_ipv4);
    // The session's configuration must carry the same ICE settings, not a set of its own.
    P2PSessionConfig session = p2pSessionConfigFromApp();
    EXPECT_EQ(session.signalServer, "wss://signal.example.net/");
    EXPECT_EQ(session.ice.ice_servers.size(), 3u);
    EXPECT_TRUE(session.ice.loopback_only);
}

TEST(P2PIceConfig, HostPortForms)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Ports run from 1 to 65535, so 0 and 65536 are the first values refused on either side. A
    // host and a port are both required, and an address in brackets must be valid IPv6 followed by
    // a colon.
    const Case cases[] = {
        {"stun.example.net:3478", true},
        {"127.0.0.1:1", true},
        {"[::1]:65535", true},
        {"host:0", false},
        {"host:65536", false},
        {"host", false},
        {":3478", false},
        {"host:34a8", false},
        {"::1:3478", false},          // IPv6 needs brackets
        {"[not-v6]:3478", false},
        {"[::1]3478", false},
        {"host name:3478", false},
        {"stun:host:3478", false},    // a URI is no host:port
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty result is how the function reports a refused text.
        EXPECT_EQ(!p2pIceHostPort(c.text).empty(), c.accepted);
    }
    P2PIceSettings settings;
    // One good entry between the refusals to come: a bad entry is left out without costing the
    // others. The TURN port 99999 is above 65535.
    settings.stunServers = {"good.example:3478", "bad entry", "also:bad:1"};
    settings.turnServer = "turn.example:99999";
    std::vector<std::string> rejected;
    RtcPeerConfig config = p2pIceConfiguration(settings, &rejected);
    ASSERT_EQ(config.ice_servers.size(), 1u);
    EXPECT_EQ(config.ice_servers[0].uri, "stun:good.example:3478");
    // Refused texts are reported as they were entered, the STUN entries in list order and then the
    // TURN server.
    EXPECT_EQ(rejected, (std::vector<std::string>{"bad entry", "also:bad:1", "turn.example:99999"}));
}

} // namespace
