// vx-p2p play against the signalling stand-in, the agent and the RTSP test server:
// the lines it prints for H.264 and H.265 mounts and the picture it writes (as
// FFmpeg decodes the mount), a camera that advertises nothing, a channel the agent
// labels wrongly, and bad options.
#include "tools/vx-p2p/cmd_play.h"

#include "tests/common/child_run.h"
#include "tests/common/command_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/p2p/stream_picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <regex>

namespace {

constexpr const char* kCamera = "0b9f1c2e-aaaa-4bbb-8ccc-1234567890ab";

using vxtest::CommandRun;

// The code goes in on standard input with a line end, which is what --code-stdin in connectArgs()
// asks for. The default is the code the playing tests expect the agent to accept; it is started
// here without a --code option.
CommandRun play(const std::vector<std::string>& args, const std::string& code = "123456")
{
    return vxtest::run_command(p2pPlayCommand, args, code + "\n");
}

class VxP2PPlay : public testing::Test {
protected:
    void start(const std::vector<std::string>& agentOptions = {})
    {
        ASSERT_TRUE(rtsp_.start("rtsp_server.py"));
        ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
        url_ = "ws://127.0.0.1:" + std::to_string(signal_.port()) + "/";
        std::vector<std::string> args = {"--loopback", "--signal", url_, "--id", "AGENT1", "--rtsp-base",
                                         "rtsp://127.0.0.1:" + std::to_string(rtsp_.port())};
        args.insert(args.end(), agentOptions.begin(), agentOptions.end());
        ASSERT_TRUE(agent_.start("p2p/agent.mjs", args));
    }
    // Needs start() to have run, because url_ is empty until then. The caller appends the stream
    // and the limits.
    std::vector<std::string> connectArgs() const
    {
        return {"--signal", url_, "--id", "AGENT1", "--code-stdin", "--loopback", "--device", kCamera};
    }

    // Members are destroyed in reverse order, so agent_ goes before the two servers it was pointed
    // at.
    vxtest::TempDir dir_;
    vxtest::PeerProcess rtsp_;
    vxtest::PeerProcess signal_;
    vxtest::PeerProcess agent_;
    std::string url_;
};

TEST_F(VxP2PPlay, PlaysH264AndH265MountsAndWritesThePicture)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* path;
        const char* codec;
    };
    for (Case c : {Case{"/h264", "H264"}, Case{"/h265", "H265"}}) {
        SCOPED_TRACE(c.path);
        // The + 1 skips the leading slash: "/h264" writes h264.png, so the two mounts do not share
        // a file.
        const std::string png = dir_.file(std::string(c.path + 1) + ".png");
        std::vector<std::string> args = connectArgs();
        const std::string address = std::string("rtsp://p2p://") + kCamera + c.path;
        args.insert(args.end(), {"--stream", address, "-n", "20", "-s", "60", "-o", png});
        CommandRun r = play(args);
        ASSERT_EQ(0, r.status) << r.out << r.err;
        const std::vector<std::string> got = vxtest::text_lines(r.out);
        // The complete output in order. The size check below makes an additional line a failure
        // too, and it must stay an ASSERT because got[3] is read afterwards.
        const std::vector<std::regex> expected = {
            std::regex("stream: rtspch[0-9a-f]{32} open"),
            std::regex(std::string("config: ") + c.codec + " [1-9][0-9]* bytes"),
            std::regex(R"(first picture after [0-9]+ ms)"),
            std::regex(R"(frames: [0-9]+, [0-9]+\.[0-9] fps)"),
            std::regex(R"(picture: 320x240)"),
            std::regex(R"(stopped: closeStream sent)"),
        };
        ASSERT_EQ(expected.size(), got.size()) << r.out;
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_TRUE(std::regex_match(got[i], expected[i])) << got[i];
        // The frames line counts at least the frames asked for.
        std::smatch m;
        // Captures the count alone: "frames: 23, 24.8 fps" gives 23. It may pass 20, as pictures
        // can still arrive while the command is ending.
        ASSERT_TRUE(std::regex_match(got[3], m, std::regex(R"(frames: ([0-9]+), .*)")));
        EXPECT_GE(std::stoi(m[1]), 20);
        QImage picture(QString::fromStdString(png));
        ASSERT_FALSE(picture.isNull());
        // The reference is decoded directly from the RTSP server and not through the agent, so
        // damage done on the way through the data channel shows up as a difference.
        vxtest::expectPictureAsFFmpegDecodes(picture.convertToFormat(QImage::Format_RGB32),
                                             "rtsp://127.0.0.1:" + std::to_string(rtsp_.port()) + c.path);
    }
}

TEST_F(VxP2PPlay, NothingPlaysGivesAnErrorAndExitOne)
{
    ASSERT_NO_FATAL_FAILURE(start({"--stream-mode", "upper-hash"}));
    // Nothing advertised for the camera: main and sub fail cleanly.
    for (const char* kind : {"main", "sub"}) {
        std::vector<std::string> args = connectArgs();
        // "main" and "sub" have to be looked up in what the agent advertises for the camera, so
        // they fail before a stream is asked for. The error is the whole of standard output, with
        // no "stopped" line.
        args.insert(args.end(), {"--stream", kind, "-s", "5"});
        CommandRun r = play(args);
        EXPECT_EQ(1, r.status) << r.out << r.err;
        EXPECT_EQ("error: the agent advertises no " + std::string(kind) + " stream for " + kCamera + "\n", r.out);
    }
    // The agent's channel carries an upper-case hash: closed, nothing plays.
    std::vector<std::string> args = connectArgs();
    // A full address needs no advertised entry, so this run gets as far as the stream channel and
    // fails there.
    args.insert(args.end(), {"--stream", std::string("rtsp://p2p://") + kCamera + "/h264", "-s", "30"});
    CommandRun r = play(args);
    EXPECT_EQ(1, r.status) << r.out << r.err;
    // The order is part of the check: the close is reported before the error that explains it.
    EXPECT_EQ((std::vector<std::string>{"stopped: closeStream sent",
                                        "error: the agent's stream channel matched no request and was closed"}),
              vxtest::text_lines(r.out));
    // A wrong code.
    args = connectArgs();
    args.insert(args.end(), {"--stream", std::string("rtsp://p2p://") + kCamera + "/h264", "-s", "5"});
    // The same agent is still running; what differs is the code. With the code refused no stream
    // is opened, so no "closeStream sent" line comes before the error.
    r = play(args, "999999");
    EXPECT_EQ(1, r.status) << r.out << r.err;
    EXPECT_EQ("error: the agent refused the verification code\n", r.out);
}

TEST(VxP2PPlayOptions, BadOptionsExitTwo)
{
    // No server is started in this test, so these must be turned down on the options alone. The
    // entries cover a missing option, a wrong scheme, an unknown stream kind, a plain RTSP
    // address, numbers out of range or not numeric, an option without its value and an unknown
    // option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A"},                          // no --device
        {"--signal", "http://x/", "--id", "A", "--device", "D"},                 // not ws
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "--stream", "third"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "--stream", "rtsp://10.0.0.1/x"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "-n", "0"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "-n", "ten"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "-s", "-1"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "-o"},
        {"--signal", "ws://127.0.0.1:9/", "--id", "A", "--device", "D", "--what"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        CommandRun r = play(args, "");
        // Usage goes to standard error and standard output stays empty, so a script reading the
        // output does not take the usage text for results.
        EXPECT_EQ(2, r.status);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: vx-p2p play"), std::string::npos);
    }
#ifdef VX_P2P_TOOL
    // The first ends in an option without its value, the second lacks --device; both check that
    // main passes the command's status on.
    EXPECT_EQ(2, vxtest::run_child({VX_P2P_TOOL, "play", "--device"}, 30000).status);
    EXPECT_EQ(2, vxtest::run_child({VX_P2P_TOOL, "play", "--signal", "ws://127.0.0.1:9/", "--id", "A"}, 30000).status);
#endif
}

} // namespace
