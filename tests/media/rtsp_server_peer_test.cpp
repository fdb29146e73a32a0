// The RTSP test server answers DESCRIBE with an SDP of each of its mounts,
// challenges unauthenticated requests when authentication is on, and lives
// through a burst of first clients on its shared wall mounts.
#include "media/rtsp/rtsp_msg.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <barrier>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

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
        // The timeout bounds each recv at five seconds, so a server that holds the connection open
        // without a full reply ends the loop with whatever has come so far.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        char buf[4096];
        RtspStreamMessage parsed;
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
            // The whole answer is parsed again after each read, because a reply may arrive in
            // pieces and the server may keep the connection open after it.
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
        // rfind with position 0 can match only at the start, so a result of 0 means the answer
        // begins with this status line.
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
        // Each scheme needs a server of its own, since authentication is chosen by its start
        // arguments.
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", c.auth, "--user", "u", "--password", "p"}));
        std::string answer = describe(peer.port(), "/h264");
        EXPECT_EQ(0u, answer.rfind("RTSP/1.0 401", 0)) << answer;
        EXPECT_NE(std::string::npos, answer.find(c.challenge)) << answer;
    }
}

// One RTSP client on a raw socket that reads replies between interleaved packets.
class BurstClient {
public:
    // A failed socket, option or connect leaves fd_ at -1 instead of throwing; play then returns
    // an error text and receives_rtp returns false, so the failure shows up in the test's
    // expectations.
    explicit BurstClient(int port) : port_(port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{60, 0};
        if (fd_ >= 0 && (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0 ||
                         connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~BurstClient()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // The destructor closes fd_, so a copy would close the same descriptor twice.
    BurstClient(const BurstClient&) = delete;
    BurstClient& operator=(const BurstClient&) = delete;

    // DESCRIBE, SETUP of the video over TCP and PLAY; the PLAY reply's status line,
    // or what went wrong.
    std::string play(const std::string& path)
    {
        std::string url = "rtsp://127.0.0.1:" + std::to_string(port_) + path;
        std::string sdp = request("DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
        size_t video = sdp.find("m=video");
        // The search starts at the video section, so a session-level a=control line before it is
        // not taken for the track's.
        size_t control = sdp.find("a=control:", video == std::string::npos ? 0 : video);
        if (video == std::string::npos || control == std::string::npos)
            return "DESCRIBE: " + sdp;
        // Skips the 10 characters of "a=control:" and stops at the line end: "a=control:stream=0"
        // gives "stream=0". A relative value like this is then joined to the URL, while an
        // absolute one is used as it is.
        std::string track = sdp.substr(control + 10, sdp.find_first_of("\r\n", control) - control - 10);
        if (track.rfind("rtsp://", 0) != 0)
            track = url + "/" + track;
        std::string setup = request("SETUP " + track +
                                    " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
        size_t session = setup.find("Session: ");
        if (session == std::string::npos)
            return "SETUP: " + setup;
        // Cuts at a semicolon as well as at the line end, so "Session: 1234;timeout=60" gives
        // "1234" without the parameter.
        std::string id = setup.substr(session + 9, setup.find_first_of(";\r", session) - session - 9);
        std::string reply =
            request("PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + id + "\r\nRange: npt=0-\r\n\r\n");
        // An error text without a line break is returned whole, since find then gives npos.
        return reply.substr(0, reply.find("\r\n"));
    }

    // True once an interleaved RTP packet on channel 0 has come.
    bool receives_rtp()
    {
        for (;;) {
            if (buf_.size() >= 4) {
                // request() removes exactly one reply from the buffer, so whatever is left must
                // begin at a packet boundary.
                if (buf_[0] != '$')
                    return false; // not interleaved data
                // The second byte is the channel. SETUP asked for 0-1, so packets on channel 1 are
                // skipped; the header alone is enough to decide, without waiting for the payload.
                if (buf_[1] == 0)
                    return true;
                if (skip_interleaved())
                    continue;
            }
            if (!fill())
                return false;
        }
    }

private:
    // Sends text and returns the next reply (head and body), skipping interleaved packets.
    std::string request(const std::string& text)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the whole test process.
        if (fd_ < 0 || send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            return "no connection";
        for (;;) {
            if (!buf_.empty() && buf_[0] == '$') {
                // An incomplete packet stays in the buffer; more bytes are read and the skip is
                // tried again.
                if (!skip_interleaved() && !fill())
                    return "closed";
                continue;
            }
            size_t end = buf_.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                size_t at = buf_.find("Content-Length: ");
                // The header counts only when it lies before the blank line; a match further on
                // belongs to the body or to later data. Without it the body length is 0.
                if (at != std::string::npos && at < end)
                    length = std::stoul(buf_.substr(at + 16, 10));
                // With the blank line at offset 96 and a body of 300, the reply is complete at 400
                // bytes. Anything beyond stays in buf_ for the next call.
                if (buf_.size() >= end + 4 + length) {
                    std::string reply = buf_.substr(0, end + 4 + length);
                    buf_.erase(0, end + 4 + length);
                    return reply;
                }
            }
            if (!fill())
                return "closed: " + buf_;
        }
    }
    // Expects buf_ to begin with a packet's '$'. Returns false and leaves the buffer untouched
    // until the whole packet is there.
    bool skip_interleaved()
    {
        if (buf_.size() < 4)
            return false;
        // The length is big-endian and excludes the 4-byte header: bytes 0x05 0x98 give 1432. The
        // casts keep bytes above 0x7F from being sign-extended.
        size_t length = (static_cast<unsigned char>(buf_[2]) << 8) | static_cast<unsigned char>(buf_[3]);
        if (buf_.size() < 4 + length)
            return false;
        buf_.erase(0, 4 + length);
        return true;
    }
    // Does one recv; a closed peer, an error, the 60-second timeout and a missing connection all
    // give false.
    bool fill()
    {
        char chunk[16384];
        ssize_t n = fd_ < 0 ? -1 : recv(fd_, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buf_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int port_;
    int fd_ = -1;
    // Bytes received but not yet consumed, carried over from one call to the next.
    std::string buf_;
};

// A wall opens all its tiles at once. Clients connected first and then released
// together (four on each shared mount) all get PLAY answered and packets flowing,
// the server lives on, and FFmpeg still decodes a mount afterwards.
TEST(RtspServerPeer, ServesABurstOfFirstClientsOnSharedMounts)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--wall-mounts"}));
    constexpr int kClients = 64;
    std::vector<std::unique_ptr<BurstClient>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<BurstClient>(peer.port()));
    // The count must equal the number of threads that arrive, or they would wait forever.
    std::barrier start(kClients);
    std::vector<std::string> plays(kClients);
    // Holds char rather than bool because vector<bool> packs neighbours into shared words, and
    // threads writing different elements would race.
    std::vector<char> flowing(kClients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Spreads the clients over /wall/1 to /wall/16: clients 0, 16, 32 and 48 all open
            // /wall/1.
            plays[i] = clients[i]->play("/wall/" + std::to_string(i % 16 + 1));
            flowing[i] = clients[i]->receives_rtp();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ("RTSP/1.0 200 OK", plays[i]) << "client " << i;
        EXPECT_TRUE(flowing[i]) << "client " << i;
    }
    // Closes every burst connection first, so FFmpeg opens /wall/1 after its earlier clients have
    // disconnected.
    clients.clear();
    std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/wall/1";
    vxtest::ChildRun decode = vxtest::run_child({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-rtsp_transport",
                                                 "tcp", "-i", url, "-frames:v", "5", "-f", "null", "-"},
                                                180000);
    EXPECT_EQ(0, decode.status) << decode.err;
}
