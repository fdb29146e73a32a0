// `vx-onvif recordings` against the camera simulator as a recorder: what it
// prints, a device without a search service, and a refused password.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the command line the tests hand to run_program. The default password matches the one the
// simulator is started with, so a test overrides it only to be refused. The port comes from the
// running simulator, so start() has to come first.
std::vector<std::string> args(const vxtest::CameraSim& sim, const char* password = "admin")
{
    return {VX_ONVIF_TOOL, "recordings", "--host", "127.0.0.1", "--port", std::to_string(sim.port()), "--user",
        "admin", "--password", password, "--poll-ms", "0"};
}

// Matches a whole line, indentation included: "found: 16" does not match "found: 160". The newline
// put in front lets the first line of the text match too; the last line matches only if it ends in
// a newline.
bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(VxOnvifRecordings, ListsARecordersRecordingsWithTheirReplayAddresses)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin",
        {"--with", "recording,search,replay,receiver", "--replay-url", "rtsp://127.0.0.1:9/replay/{recording}"}));
    ASSERT_TRUE(sim.control("{\"recordings\": 18}"));
    vxtest::ToolRun run = vxtest::run_program(args(sim));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(has_line(run.out, "summary-recordings: 20")) << run.out;
    EXPECT_TRUE(has_line(run.out, "search: completed")) << run.out;
    // The summary counts 20 recordings, but the search asks for at most 16 matches, so only 16 are
    // found.
    EXPECT_TRUE(has_line(run.out, "found: 16")) << run.out;
    EXPECT_TRUE(has_line(run.out, "recording: Recording_1")) << run.out;
    EXPECT_TRUE(has_line(run.out, "  source: Profile_1")) << run.out;
    EXPECT_TRUE(has_line(run.out, "  status: Stopped")) << run.out;
    EXPECT_TRUE(has_line(run.out, "  track: VIDEO001 Video Video track")) << run.out;
    EXPECT_TRUE(has_line(run.out, "  replay: rtsp://127.0.0.1:9/replay/Recording_1")) << run.out;
    EXPECT_NE(run.out.find("  earliest: 20"), std::string::npos) << run.out;

    // The requests: summary, one search, its polls, EndSearch, a replay address each.
    int find = 0, end = 0, uris = 0;
    for (const auto& r : sim.requests()) {
        // Each comparison adds 0 or 1, so the three sums count the requests by operation.
        find += r.op == "FindRecordings";
        end += r.op == "EndSearch";
        uris += r.op == "GetReplayUri";
        if (r.op == "FindRecordings") {
            // Matched as one unbroken run, so the order of the elements and the empty scope are
            // checked along with the values.
            EXPECT_NE(r.body.find("<tse:Scope></tse:Scope><tse:MaxMatches>16</tse:MaxMatches><tse:KeepAliveTime>"
                                  "PT10S</tse:KeepAliveTime>"),
                std::string::npos)
                << r.body;
        }
    }
    EXPECT_EQ(1, find);
    EXPECT_EQ(1, end);
    // One address per recording found, not per recording in the summary.
    EXPECT_EQ(16, uris);
}

TEST(VxOnvifRecordings, ADeviceWithoutSearchSaysSo)
{
    vxtest::CameraSim sim;
    // Started without the "--with" list, so there is no search service to find.
    ASSERT_TRUE(sim.start("wsse"));
    vxtest::ToolRun run = vxtest::run_program(args(sim));
    EXPECT_EQ(1, run.status);
    EXPECT_NE(run.err.find("the device offers no recording search service"), std::string::npos) << run.err;
    // The refusal goes to standard error alone; no partial summary is printed before it.
    EXPECT_EQ("", run.out);
}

TEST(VxOnvifRecordings, AWrongPasswordIsAuthenticationFailed)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--with", "recording,search,replay"}));
    vxtest::ToolRun run = vxtest::run_program(args(sim, "wrong"));
    EXPECT_EQ(1, run.status);
    EXPECT_NE(run.err.find("Authentication failed"), std::string::npos) << run.err;

    // A value that is not a number is a usage error and exits with 2, apart from the 1 of a failed
    // exchange with the device.
    vxtest::ToolRun bad = vxtest::run_program({VX_ONVIF_TOOL, "recordings", "--host", "127.0.0.1", "--poll-ms", "x"});
    EXPECT_EQ(2, bad.status);
}

} // namespace
