// vx-onvif time and users on the camera simulator: what they print, what they
// send, the passwords read from standard input only, and the exit statuses.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <string>
#include <vector>

namespace {

using vxtest::ToolRun;

// Runs the tool with the given text on its standard input and returns its output and exit status.
// The tool is the last command of the pipeline, so its status is the one the shell returns. printf
// adds no newline, so a test that types a line includes the "\n" itself, and the empty default
// gives end of file at once.
ToolRun run_tool(const std::vector<std::string>& args, const std::string& input = "")
{
    // The password line goes in through a pipe, as an operator types it.
    const std::string command = "printf '%s' \"$VX_INPUT\" | exec \"$0\" \"$@\"";
    // The first word after the -c script becomes $0, here the tool's path, and the rest become
    // "$@". Arguments such as "<+08>-8" or a date with a space therefore reach the tool unsplit
    // and need no quoting.
    std::vector<std::string> all = {"/usr/bin/env", "VX_INPUT=" + input, "/bin/sh", "-c", command, VX_ONVIF_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return vxtest::run_program(all);
}

std::vector<std::string> device(const vxtest::CameraSim& sim, const char* command)
{
    return {command, "--host", "127.0.0.1", "--port", std::to_string(sim.port()), "--user", "admin", "--password",
        "admin"};
}

// Takes the base arguments by value, so the extra options are appended to a copy and the caller's
// list stays as it was.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Gives the lowercase hex digest to look for in the simulator's state, where the password is found
// by its hash. Each byte becomes two digits, high half first: 0xAF gives b >> 4 = 10, "a", then b
// & 15 = 15, "f".
std::string sha256(const std::string& text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(VxOnvifTime, PrintsAndSetsTheClockLikeTheDialog)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest"));
    ToolRun run = run_tool(device(sim, "time"));
    ASSERT_EQ(run.status, 0) << run.err;
    // One search across the line breaks checks the order of the lines too. The time itself is left
    // out, since it changes from run to run.
    EXPECT_NE(run.out.find("mode: NTP\ntz: UTC0\ndst: off\nclock: "), std::string::npos) << run.out;

    run = run_tool(with(device(sim, "time"), {"--set", "2031-02-03 04:05:06", "--tz", "<+08>-8"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("mode: Manual\ntz: <+08>-8\n"), std::string::npos) << run.out;
    // The state shows the zone in its escaped form, so the tool has to escape "<" and ">" when it
    // writes the request.
    EXPECT_NE(sim.state().find("\"tz\": \"&lt;+08&gt;-8\""), std::string::npos) << sim.state();

    run = run_tool(with(device(sim, "time"), {"--set", "ntp"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // No --tz is given here, so the zone set by the step before has to survive the change of mode.
    EXPECT_NE(run.out.find("mode: NTP\ntz: <+08>-8\n"), std::string::npos) << run.out;
    EXPECT_EQ(sim.requests().back().body.find("UTCDateTime"), std::string::npos);

    // Arguments refused with status 2: words that are no date, month 13, a zone of 128 characters
    // and an unknown option.
    const struct {
        std::vector<std::string> extra;
        int status;
    } bad[] = {
        {{"--set", "yesterday"}, 2},
        {{"--set", "2031-13-03 04:05:06"}, 2},
        {{"--tz", std::string(128, 'A'), "--set", "ntp"}, 2},
        {{"--bogus", "1"}, 2},
    };
    for (const auto& b : bad)
        EXPECT_EQ(run_tool(with(device(sim, "time"), b.extra)).status, b.status) << b.extra[0];
    // Set after the other steps because the fault makes the camera refuse requests. A refusal by
    // the device exits with 1, not 2.
    ASSERT_TRUE(sim.control("{\"fault\": \"fault:ActionNotSupported\"}"));
    run = run_tool(device(sim, "time"));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.empty());
}

TEST(VxOnvifUsers, AddsChangesAndDeletesWithPasswordsFromStandardInput)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest"));
    ToolRun run = run_tool(with(device(sim, "users"), {"--add", "ops", "--level", "Operator"}), "S3cret!\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "user: admin\tAdministrator\nuser: ops\tOperator\n");
    // The hash is of the text without its newline, so the line end must not become part of the
    // password.
    EXPECT_NE(sim.state().find(sha256("S3cret!")), std::string::npos);
    EXPECT_EQ(run.err.find("S3cret!"), std::string::npos);

    // An empty password line keeps the camera's; the level changes.
    run = run_tool(with(device(sim, "users"), {"--set", "ops", "--level", "Extended"}), "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "user: admin\tAdministrator\nuser: ops\tExtended\n");
    // The same hash as after the add shows that changing the level left the password alone.
    EXPECT_NE(sim.state().find(sha256("S3cret!")), std::string::npos);

    run = run_tool(with(device(sim, "users"), {"--delete", "ops"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "user: admin\tAdministrator\n");

    // Only admin is left at this point, so deleting "nobody" and adding a second "admin" fail with
    // 1. The others exit with 2: a missing or unknown level, a name or password of 100 characters,
    // and an option to read the password from a file.
    const struct {
        std::vector<std::string> extra;
        std::string input;
        int status;
    } cases[] = {
        {{"--delete", "nobody"}, "", 1},
        {{"--add", "admin", "--level", "User"}, "x\n", 1},
        {{"--add", "x"}, "", 2},
        {{"--add", "x", "--level", "Boss"}, "", 2},
        {{"--add", std::string(100, 'n'), "--level", "User"}, "p\n", 2},
        {{"--add", "x", "--level", "User"}, std::string(100, 'p') + "\n", 2},
        {{"--password-file", "x"}, "", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_tool(with(device(sim, "users"), c.extra), c.input).status, c.status) << c.extra[0];
}

} // namespace
