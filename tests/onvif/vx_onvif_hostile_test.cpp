// `vx-onvif read` against the hostile HTTP peer: each mode ends with exit 1 and
// the real cause within the reply deadline, with bounded memory, and no password
// goes out in clear.
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(VxOnvifHostile, EveryModeFailsWithItsCauseInTime)
{
    const struct {
        const char* mode;
        const char* auth;
        const char* message;
    } rows[] = {
        {"trailer-flood", "auto", "Reply too large"},
        {"endless-headers", "auto", "Reply too large"},
        {"huge-length", "auto", "Malformed HTTP reply"},
        {"negative-length", "auto", "Malformed HTTP reply"},
        {"bad-chunk-size", "auto", "Malformed HTTP reply"},
        {"no-status-line", "auto", "Malformed HTTP reply"},
        {"trickle-body", "auto", "Reply not complete within the deadline"},
        {"truncated-xml", "auto", "Parse failed"},
        {"nested-xml", "auto", "Parse failed"},
        {"401-none", "auto", "Authentication failed"},
        {"401-sha512", "auto", "Authentication failed"},
        {"401-unterminated", "digest", "Authentication failed"},
        {"401-basic", "digest", "Authentication failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        vxtest::TempDir dir;
        vxtest::PeerProcess peer;
        std::string log = dir.file("requests.jsonl");
        ASSERT_TRUE(peer.start("hostile_http.py", {"--mode", row.mode, "--log", log}));
        // One second of silence and three for a whole reply; the cause named in the
        // error shows which deadline ended the read, and the child's own bound
        // (generous, for a loaded machine) that it ended by itself.
        vxtest::ChildRun run = vxtest::run_child({VX_ONVIF_TOOL, "read", "--host", "127.0.0.1", "--port",
                                                  std::to_string(peer.port()), "--user", "admin", "--password",
                                                  "s3cret", "--auth", row.auth, "--timeout", "1000"},
                                                 60000);
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        // The sanitizers' own memory included; a flood read without bound goes far past this.
        EXPECT_LT(run.peak_rss_kb, 400 * 1024) << run.peak_rss_kb;
        EXPECT_EQ(vxtest::read_file(log).find("Basic"), std::string::npos);
    }
}

// A camera that accepts and never answers: the first receive time-out ends the read.
TEST(VxOnvifHostile, ASilentCameraGetsOneRequest)
{
    vxtest::TempDir dir;
    vxtest::PeerProcess peer;
    std::string log = dir.file("requests.jsonl");
    ASSERT_TRUE(peer.start("hostile_http.py", {"--mode", "silent", "--log", log}));
    vxtest::ChildRun run = vxtest::run_child({VX_ONVIF_TOOL, "read", "--host", "127.0.0.1", "--port",
                                              std::to_string(peer.port()), "--user", "admin", "--password", "s3cret",
                                              "--timeout", "500"},
                                             60000);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Receive timeout"), std::string::npos) << run.err;
    const std::string requests = vxtest::read_file(log);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 1) << requests;
}
