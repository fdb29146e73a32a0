// User names on the RTSP wire: quoted as RFC 7616 asks in the Digest answer,
// refused (never sent) when they hold a line break or another control character,
// and a real account with "&" in its name logs in to the RTSP test server.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class RtspLoginName : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, media_startup()); }
};

// The value of a string member of one JSON line written by Python's json.dumps.
std::string json_string(const std::string& line, const std::string& name)
{
    std::string key = "\"" + name + "\": \"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    std::string out;
    for (size_t i = at + key.size(); i < line.size() && line[i] != '"'; i++) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            char e = line[++i];
            out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += line[i];
        }
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Against a camera that answers every request with a Digest challenge, the
// request log shows what went out: the quoted name, or no credentials at all and
// no header line beyond the client's own.
TEST_F(RtspLoginName, DigestUserNameIsQuotedOrNeverSent)
{
    const struct {
        const char* user;
        const char* in_url; // percent-encoded form given in the address instead; null: given apart
        const char* quoted; // the username parameter sent; null: refused
    } cases[] = {
        {"admin", nullptr, "username=\"admin\""},
        {"adm\"in", nullptr, "username=\"adm\\\"in\""},
        {"dom\\user", nullptr, "username=\"dom\\\\user\""},
        {"adm\"in\r\nX-Injected: yes", nullptr, nullptr},
        {"ad\tmin", nullptr, nullptr},
        {"", "adm%0D%0AX-Injected%3A%20yes", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in_url != nullptr ? c.in_url : c.user);
        vxtest::TempDir dir;
        const std::string log_path = dir.file("requests.jsonl");
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("hostile_rtsp.py", {"--mode", "401-digest", "--log", log_path}));
        std::string url = "rtsp://" + std::string(c.in_url != nullptr ? c.in_url : "") +
                          (c.in_url != nullptr ? ":s3cret@" : "") + "127.0.0.1:" + std::to_string(peer.port()) +
                          "/live";
        vxtest::KitLogCapture log;
        CRtspClient client;
        vxtest::RtspObserver obs;
        obs.attach(client);
        client.set_conn_timeout(2);
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), c.user, "s3cret"));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_AUTHFAILED, 15));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));

        const std::vector<std::string> requests = lines_of(vxtest::read_file(log_path));
        ASSERT_FALSE(requests.empty());
        int answered = 0;
        for (const std::string& line : requests) {
            EXPECT_EQ(line.find("\"x-injected\""), std::string::npos) << line;
            const std::string authorization = json_string(line, "authorization");
            if (authorization.empty())
                continue;
            answered++;
            ASSERT_NE(c.quoted, nullptr) << authorization;
            EXPECT_EQ(authorization.rfind(std::string("Digest ") + c.quoted + ", realm=\"cam\"", 0), 0u)
                << authorization;
        }
        if (c.quoted != nullptr) {
            EXPECT_GT(answered, 0);
        } else {
            EXPECT_TRUE(log.has("ERROR", "rtsp_unauth_res, the user name holds a control character; no credentials sent"))
                << log.text();
        }
    }
}

// An account named "op&1" plays from the RTSP test server with Digest and Basic.
TEST_F(RtspLoginName, AmpersandAccountPlays)
{
    for (const char* auth : {"digest", "basic"}) {
        SCOPED_TRACE(auth);
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", auth, "--user", "op&1", "--password", "pa&ss"}));
        CRtspClient client;
        vxtest::RtspObserver obs;
        obs.attach(client);
        std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/h264";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "op&1", "pa&ss"));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        EXPECT_TRUE(obs.wait_video(3, 15));
        EXPECT_FALSE(obs.has(RTSP_EVE_AUTHFAILED));
        client.rtsp_close();
    }
}
