// The RTSP test server answers DESCRIBE with an SDP of each of its mounts and
// challenges unauthenticated requests when authentication is on.
#include "media/rtsp/rtsp_msg.h"
#include "tests/common/peer_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One request on a fresh loopback connection; the whole answer (head and body).
std::string rtsp_exchange(int port, const std::string& request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return "";
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        char buf[4096];
        RtspStreamMessage parsed;
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
            if (parsed.parse(answer.data(), static_cast<int>(answer.size())) != 0)
                break;
        }
    }
    close(fd);
    return answer;
}

std::string describe(int port, const char* path)
{
    return rtsp_exchange(port, std::string("DESCRIBE rtsp://127.0.0.1:") + std::to_string(port) + path +
                                   " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
}

} // namespace

TEST(RtspServerPeer, DescribesEachMount)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    const struct {
        const char* path;
        const char* rtpmap;
    } cases[] = {{"/h264", "H264/90000"}, {"/h265", "H265/90000"}};
    for (const auto& c : cases) {
        std::string answer = describe(peer.port(), c.path);
        EXPECT_EQ(0u, answer.rfind("RTSP/1.0 200", 0)) << c.path << ": " << answer;
        EXPECT_NE(std::string::npos, answer.find(c.rtpmap)) << c.path;
    }
    EXPECT_EQ(0u, describe(peer.port(), "/none").rfind("RTSP/1.0 404", 0));
}

TEST(RtspServerPeer, ChallengesWithTheChosenScheme)
{
    const struct {
        const char* auth;
        const char* challenge;
    } cases[] = {{"basic", "WWW-Authenticate: Basic"}, {"digest", "WWW-Authenticate: Digest"}};
    for (const auto& c : cases) {
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", c.auth, "--user", "u", "--password", "p"}));
        std::string answer = describe(peer.port(), "/h264");
        EXPECT_EQ(0u, answer.rfind("RTSP/1.0 401", 0)) << answer;
        EXPECT_NE(std::string::npos, answer.find(c.challenge)) << answer;
    }
}
