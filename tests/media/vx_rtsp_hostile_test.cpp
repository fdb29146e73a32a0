// `vx-rtsp` against the hostile RTSP peer and bad addresses: an ended session
// exits non-zero with its cause, garbage is survived, and no printed or logged
// address shows its password.
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(VxRtspHostile, ExitStatusAndMessageTellHowTheSessionEnded)
{
    const struct {
        const char* mode;   // hostile peer mode; null for no peer
        const char* url;    // address when there is no peer
        const char* seconds;
        int status;
        const char* message; // on standard error (or, with status 0, standard output)
    } rows[] = {
        {nullptr, "rtspx://admin:s3cret@127.0.0.1:9/live", "2", 1, "cannot start rtspx://admin:***@127.0.0.1:9/live"},
        {nullptr, "rtsp://admin:s3cret@127.0.0.1:9/live", "2", 1, "connection failed"},
        {"401-none", nullptr, "5", 1, "Authentication failed"},
        {"garbage-h264", nullptr, "2", 0, "transport RTP/AVP/TCP interleaved, video H.264"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode != nullptr ? row.mode : row.url);
        vxtest::PeerProcess peer;
        std::string url = row.url != nullptr ? row.url : "";
        if (row.mode != nullptr) {
            ASSERT_TRUE(peer.start("hostile_rtsp.py", {"--mode", row.mode, "--seconds", "10"}));
            url = "rtsp://admin:s3cret@127.0.0.1:" + std::to_string(peer.port()) + "/live";
        }
        vxtest::ChildRun run = vxtest::run_child({VX_RTSP_TOOL, url, "-s", row.seconds}, 20000);
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.status, row.status) << run.out << run.err;
        const std::string& text = row.status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(row.message), std::string::npos) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("s3cret"), std::string::npos) << run.out << run.err;
        EXPECT_LT(run.peak_rss_kb, 400 * 1024);
    }
}
