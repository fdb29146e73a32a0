// vx-p2p connect against the signalling stand-in and the agent: the lines it prints
// and its exit status with the right code, a wrong code, no server and bad options.
#include "tools/vx-p2p/cmd_connect.h"

#include "tests/common/child_run.h"
#include "tests/common/command_run.h"
#include "tests/common/peer_process.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

using vxtest::CommandRun;

CommandRun connect(const std::vector<std::string>& args, const std::string& code)
{
    return vxtest::run_command(p2pConnectCommand, args, code + "\n");
}

class VxP2PConnect : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
        url_ = "ws://127.0.0.1:" + std::to_string(signal_.port()) + "/";
        ASSERT_TRUE(agent_.start("p2p/agent.mjs", {"--loopback", "--code", "424242", "--signal", url_, "--id", "AGENT1"}));
    }
    vxtest::PeerProcess signal_;
    vxtest::PeerProcess agent_;
    std::string url_;
};

TEST_F(VxP2PConnect, TheRightCodePrintsEachStepAndStopsCleanly)
{
    CommandRun r = connect({"--signal", url_, "--id", "AGENT1", "--code-stdin", "--loopback", "--seconds", "15"}, "424242");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> got = vxtest::text_lines(r.out);
    const std::vector<std::regex> expected = {
        std::regex("signal: connected " + std::regex_replace(url_, std::regex(R"([.\/])"), R"(\$&)")),
        std::regex(R"(offer: [1-9][0-9]* bytes, [1-9][0-9]* candidates)"),
        std::regex(R"(answer: sent \(.+\))"),
        std::regex(R"(ice: connected after [0-9]+ ms)"),
        std::regex(R"(channel: onvifch open after [0-9]+ ms)"),
        std::regex(R"(heartbeat: PONG after [0-9]+ ms)"),
        std::regex(R"(state: Connected)"),
    };
    ASSERT_GE(got.size(), expected.size() + 1) << r.out;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(got[i], expected[i])) << "line " << i << ": " << got[i];
    // Then the figures every 2 s, and the end.
    for (size_t i = expected.size(); i + 1 < got.size(); ++i)
        EXPECT_TRUE(std::regex_match(got[i], std::regex(R"(rtt: -?[0-9]+ ms, rx [0-9]+ kbps)"))) << got[i];
    EXPECT_EQ(got.back(), "stopped: clean");
}

TEST_F(VxP2PConnect, AWrongCodeIsRefusedWithStatus3)
{
    CommandRun r = connect({"--signal", url_, "--id", "AGENT1", "--code-stdin", "--loopback", "--seconds", "20"}, "000000");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    std::vector<std::string> got = vxtest::text_lines(r.out);
    ASSERT_GE(got.size(), 4u) << r.out;
    EXPECT_EQ(got[got.size() - 2], "answer: refused: Invalid verify code");
    EXPECT_EQ(got.back(), "state: Verify code error");
}

#ifdef VX_P2P_TOOL
// The program itself, refused again and again by one agent: each run returns from
// main only after its session stopped and every thread of it ended, so every run
// exits with 3 (a thread left running into the exit handlers crashed 3 runs of 172).
TEST_F(VxP2PConnect, RefusedRunsOfTheProgramAllExitWith3)
{
    constexpr int kRuns = 20;
    // No --code-stdin: the empty code is refused.
    const std::vector<std::string> argv = {VX_P2P_TOOL, "connect", "--signal", url_, "--id", "AGENT1", "--loopback",
        "--seconds", "60"};
    std::vector<std::string> odd;
    for (int run = 0; run < kRuns; ++run) {
        const vxtest::ChildRun r = vxtest::run_child(argv, 120000);
        if (r.status != 3)
            odd.push_back("run " + std::to_string(run) + ": status " + std::to_string(r.status) +
                          (r.killed ? " (killed)" : "") + "\n" + r.out + r.err.substr(0, 2000));
    }
    EXPECT_TRUE(odd.empty()) << odd.size() << " of " << kRuns << " runs did not exit with 3; the first:\n"
                             << (odd.empty() ? std::string() : odd.front());
}
#endif

TEST(VxP2PConnectFailures, NoServerAndBadOptions)
{
    // A port nothing listens on: the connect is refused at once.
    CommandRun none = connect({"--signal", "ws://127.0.0.1:1/", "--id", "AGENT1", "--seconds", "5"}, "");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(vxtest::text_lines(none.out).back().rfind("error: no signalling server at ws://127.0.0.1:1/", 0), 0u) << none.out;

    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--id", "AGENT1"},
        {"--signal", "ws://127.0.0.1:9/"},
        {"--signal", "http://127.0.0.1:9/", "--id", "A"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--seconds", "0"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--seconds", "ten"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--stun", "stun.example.net"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--stun"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--what"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        CommandRun r = connect(args, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: vx-p2p connect"), std::string::npos);
    }
#ifdef VX_P2P_TOOL
    // The program itself: no command, and a bad option.
    EXPECT_EQ(vxtest::run_child({VX_P2P_TOOL}, 30000).status, 2);
    EXPECT_EQ(vxtest::run_child({VX_P2P_TOOL, "connect", "--id"}, 30000).status, 2);
#endif
}

// An agent that closes its control channel 2 s after it opened (ICE and DTLS stay
// up): the loss is printed, then the reopened channel and the state again.
TEST(VxP2PConnectChannelLoss, ALostControlChannelIsPrintedAndReopened)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", url, "--id", "AGENT1", "--close-control-after", "2"}));
    CommandRun r = connect({"--signal", url, "--id", "AGENT1", "--code-stdin", "--loopback", "--seconds", "20"}, "123456");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> got = vxtest::text_lines(r.out);
    // After the first "state: Connected": the loss, the reopened channel, the state.
    std::vector<std::string> after;
    bool first = false;
    for (const std::string& line : got) {
        if (first && line.rfind("rtt: ", 0) != 0)
            after.push_back(line);
        first = first || line == "state: Connected";
    }
    ASSERT_GE(after.size(), 4u) << r.out;
    EXPECT_EQ(after[0], "channel: onvifch lost (closed)") << r.out;
    EXPECT_TRUE(std::regex_match(after[1], std::regex(R"(channel: onvifch open after [0-9]+ ms)"))) << after[1];
    EXPECT_EQ(after[2], "state: Connected") << r.out;
    EXPECT_EQ(got.back(), "stopped: clean");
}

} // namespace
