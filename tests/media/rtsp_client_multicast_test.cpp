// The RTSP client's multicast path: the GStreamer server in one private network
// namespace sends to a group from its address pool, clients in another one
// (joined by a veth pair) join the group the SETUP answer names.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/common/netns.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Plays streams inside private network namespaces and checks which transport each session settles
// on. The first test starts a server process on one side of a veth pair, learns its port from its
// first output line, and only then moves the test thread to the other side to create the clients.
// The second runs a scripted camera and one client on a single loopback namespace, with a
// description that offers no group. Both wait for the playing notice before they read the
// negotiated state in m_rua.
TEST(RtspClientMulticast, ClientsInAnotherNamespaceJoinTheServersGroup)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_EQ(1, media_startup());
    vxtest::VethNetns net;
    ASSERT_TRUE(net.create());
    vxtest::NetnsProcess server;
    // With -u Python does not buffer its output, so the port line reaches read_line at once
    // instead of staying in the pipe's buffer while the server runs.
    ASSERT_TRUE(server.start(net.responder(), {"/usr/bin/python3", "-u", vxtest::source_dir() + "/tests/peers/rtsp_server.py",
                                               "--address", vxtest::VethNetns::RESPONDER_IPV4, "--multicast"}));
    std::string port;
    ASSERT_TRUE(server.read_line(&port));
    // atoi gives 0 for text that does not start with a number, so an error message printed in
    // place of the port stops the test here and is shown.
    ASSERT_GT(atoi(port.c_str()), 0) << port;
    const std::string base = std::string("rtsp://") + vxtest::VethNetns::RESPONDER_IPV4 + ":" + port;

    // A Linux socket belongs to the namespace its creating thread is in, so the thread must switch
    // before any client starts.
    vxtest::ThreadInNetns in_client(net.client());
    ASSERT_TRUE(in_client.ok());
    // Two clients of one mount share the group and its ports; a third takes audio.
    const struct {
        const char* path;
        bool video;
    } cases[] = {{"/h264", true}, {"/h264", true}, {"/pcma", false}};
    // Declared before clients, so the observers are destroyed after them and the callbacks keep a
    // valid target.
    vxtest::RtspObserver obs[3];
    std::unique_ptr<CRtspClient> clients[3];
    for (int i = 0; i < 3; i++) {
        clients[i] = std::make_unique<CRtspClient>();
        obs[i].attach(*clients[i]);
        clients[i]->set_rtp_multicast(1);
        ASSERT_EQ(1, clients[i]->rtsp_start((base + cases[i].path).c_str(), "", ""));
        ASSERT_TRUE(obs[i].wait_code(RTSP_EVE_PLAYING, 20)) << i;
    }
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        CRtspClient& c = *clients[i];
        EXPECT_TRUE(c.m_rua.flags & RCUA_FLAG_MULTICAST_USE);
        EXPECT_FALSE(c.m_rua.flags & RCUA_FLAG_INTERLEAVED);
        const rtsp_channel& ch = c.m_rua.channels[cases[i].video ? RCUA_CH_VIDEO : RCUA_CH_AUDIO];
        // The 11 characters compared include the last dot, which leaves just the final octet open.
        EXPECT_EQ(0, strncmp(ch.destination, "239.255.42.", 11)) << ch.destination;
        EXPECT_GE(ch.client_port, 45000);
        EXPECT_LE(ch.client_port, 45999);
        EXPECT_GT(ch.rtp_socket, 0);
        if (cases[i].video) {
            EXPECT_TRUE(obs[i].wait_video(10, 15));
            // The unicast test below expects 2 as well, so this number does not show multicast;
            // the flags checked above do.
            EXPECT_EQ(2, c.negotiatedVideoTransport());
        } else {
            EXPECT_TRUE(obs[i].wait_audio(1, 15));
            EXPECT_EQ(1, c.m_rua.audio_codec);
        }
    }
    EXPECT_EQ(0, strcmp(clients[0]->m_rua.channels[0].destination, clients[1]->m_rua.channels[0].destination));
    for (auto& c : clients) {
        c->rtsp_stop();
        c->rtsp_close();
    }
    // Checked after every client has closed, so a no-data notice from any point of a session
    // counts.
    for (auto& o : obs)
        EXPECT_FALSE(o.has(RTSP_EVE_NODATA));
}

TEST(RtspClientMulticast, WithoutABroadcastOfferTheClientStaysOnUnicastUdp)
{
    // The multicast wish alone does not make a session multicast: a server
    // whose description does not announce it is played over unicast UDP.
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_EQ(1, media_startup());
    vxtest::LoopbackNetns net;
    ASSERT_TRUE(net.create());
    vxtest::ThreadInNetns in_net(net.name());
    ASSERT_TRUE(in_net.ok());
    // There is no c= line, so the description names no group address to join.
    const char* const sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n"
                            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n";
    vxtest::RtspFakeServer camera([sdp](const std::string& head, int) { return vxtest::rtsp_camera_answer(head, sdp); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    client.set_rtp_multicast(1);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(camera.port()) + "/cam";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    auto setups = vxtest::rtsp_requests_of(camera.requests(), "SETUP");
    ASSERT_EQ(1u, setups.size());
    EXPECT_NE(std::string::npos, setups[0].find(";unicast;client_port="));
    EXPECT_FALSE(client.m_rua.flags & RCUA_FLAG_MULTICAST_USE);
    EXPECT_EQ(2, client.negotiatedVideoTransport());
    client.rtsp_close();
}
