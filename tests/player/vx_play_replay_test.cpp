// vx-play --replay: a replay address played over a range, seeked and paused on
// the same session (read from the server's request log), and the options it
// refuses.
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifdef VX_PLAY_TOOL

namespace {

// Runs the player tool as a child process against a scripted RTSP server, then checks both the
// text the tool printed and the requests that reached the server. The replay tests give the server
// a log in a temporary folder and read it after the tool has ended, when the requests of the whole
// run are in it. PLAY and PAUSE lines are picked out in the order they were logged, so an index
// into the result is a step of the session. The refusal test starts no server: it expects exit
// status 2 for the options themselves.
std::vector<std::string> play_lines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(vxtest::read_file(log));
    std::string line;
    while (std::getline(in, line))
        if (line.find("\"method\": \"PLAY\"") != std::string::npos || line.find("\"method\": \"PAUSE\"") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST(VxPlayReplay, PlaysSeeksAndPausesOneSession)
{
    vxtest::TempDir dir;
    const std::string log = dir.file("rtsp.jsonl");
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--replay", "--log", log}));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/replay/Recording_2";
    std::string output;
    // The seek at 2 comes before the pause at 4, and both fit within the 7 given to -s. This fixes
    // the order of the requests that are checked by index below.
    ASSERT_EQ(vxtest::run_program({VX_PLAY_TOOL, url, "--replay", "--from", "2026-12-14T10:00:00Z", "--to",
                  "2026-12-14T11:00:00Z", "--seek", "2,2026-12-14T10:30:00Z", "--pause", "4,1", "-s", "7"},
                  &output, 90),
        0)
        << output;
    EXPECT_NE(output.find("first picture after "), std::string::npos) << output;
    EXPECT_NE(output.find("seek to 2026-12-14T10:30:00Z: first picture after "), std::string::npos) << output;
    EXPECT_NE(output.find("paused"), std::string::npos) << output;
    EXPECT_NE(output.find("resumed"), std::string::npos) << output;

    const std::vector<std::string> lines = play_lines(log);
    // The four requests are the opening PLAY, the PLAY of the seek, the PAUSE and the PLAY that
    // resumes. A wrong count has to stop the test here, since lines[3] is read below.
    ASSERT_EQ(lines.size(), 4u) << vxtest::read_file(log);
    EXPECT_NE(lines[0].find("\"range\": \"clock=20261214T100000Z-20261214T110000Z\""), std::string::npos) << lines[0];
    // The seek replaces the start of the range and keeps its end: 10:30 to 11:00, not an open
    // range.
    EXPECT_NE(lines[1].find("\"range\": \"clock=20261214T103000Z-20261214T110000Z\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"immediate\": \"yes\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"method\": \"PAUSE\""), std::string::npos) << lines[2];
    // The resuming PLAY carries no range, so the session goes on from where it was paused.
    EXPECT_NE(lines[3].find("\"range\": \"\""), std::string::npos) << lines[3];
}

// The value of a field of one request line of the server's log ("" when absent).
std::string logged(const std::string& line, const std::string& name)
{
    // The key includes the opening quote of the value, so a field logged as a bare number or null
    // does not match and gives "".
    const std::string key = "\"" + name + "\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size();
    // The value ends at the next quote: a line holding "scale": "2.0" gives 2.0.
    return line.substr(from, line.find('"', from) - from);
}

// "stream time S s, N frames: R frames per stream second" of a vx-play run; 0 when absent.
double framesPerStreamSecond(const std::string& output)
{
    const std::string key = "frames: ";
    const size_t line = output.find("stream time ");
    if (line == std::string::npos)
        return 0;
    // Searching from the "stream time " line on skips a "frames: " printed earlier. In "stream
    // time 5.0 s, 125 frames: 25.0 frames per stream second", atof starts after the key and stops
    // at the space, giving 25.
    const size_t at = output.find(key, line);
    return at == std::string::npos ? 0 : atof(output.c_str() + at + key.size());
}

// Scale 2 asks the server for twice the speed: the stream then carries about
// twice as many frames per second of its own (RTP) time as at scale 1.
TEST(VxPlayReplay, ScaleTwoSendsScaleAndDoublesTheFramesPerStreamSecond)
{
    vxtest::TempDir dir;
    const std::string log = dir.file("rtsp.jsonl");
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--replay", "--log", log}));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/replay/Recording_4";
    double rate[2] = {0, 0};
    const char* scales[2] = {nullptr, "2"};
    // Both runs use the same server and log, so the first logged PLAY belongs to the run without
    // --scale and the second to the run with it.
    for (int i = 0; i < 2; i++) {
        std::vector<std::string> args = {VX_PLAY_TOOL, url, "--replay", "--from", "2026-12-14T10:00:00Z", "--to",
            "2026-12-14T11:00:00Z", "-s", "5"};
        if (scales[i] != nullptr)
            args.insert(args.end(), {"--scale", scales[i]});
        std::string output;
        ASSERT_EQ(vxtest::run_program(args, &output, 90), 0) << output;
        rate[i] = framesPerStreamSecond(output);
        // Zero means the summary was not found; stopping here also keeps it out of the division
        // below.
        ASSERT_GT(rate[i], 0) << output;
    }
    EXPECT_NEAR(rate[0], 25.0, 4.0);
    // Rates of 25 and 50 give 2.0. The band from 1.7 to 2.3 leaves room for short runs that start
    // and end between pictures.
    EXPECT_GT(rate[1] / rate[0], 1.7) << rate[0] << " " << rate[1];
    EXPECT_LT(rate[1] / rate[0], 2.3) << rate[0] << " " << rate[1];

    std::vector<std::string> plays;
    for (const std::string& line : play_lines(log))
        if (line.find("\"method\": \"PLAY\"") != std::string::npos)
            plays.push_back(line);
    ASSERT_EQ(plays.size(), 2u) << vxtest::read_file(log);
    EXPECT_EQ(logged(plays[0], "scale"), "") << plays[0];
    // Compared as a number, so that 2, 2.0 and 2.000 in the log are all accepted.
    EXPECT_EQ(atof(logged(plays[1], "scale").c_str()), 2.0) << plays[1];
    EXPECT_EQ(logged(plays[1], "rate_control"), "yes") << plays[1];
}

TEST(VxPlayReplay, RefusesReplayOptionsItCannotUse)
{
    // One fault a row: no --replay, a time that cannot be read, an end before the start, an empty
    // range, a scale of zero, scales just beyond 16 in either direction, a seek without its time,
    // and a pause whose start is not a number.
    const std::vector<std::vector<std::string>> rows = {
        {"--from", "2026-12-14T10:00:00Z"},
        {"--replay", "--from", "yesterday"},
        {"--replay", "--from", "2026-12-14T11:00:00Z", "--to", "2026-12-14T10:00:00Z"},
        {"--replay", "--from", "2026-12-14T10:00:00Z", "--to", "2026-12-14T10:00:00Z"},
        {"--replay", "--scale", "0"},
        {"--replay", "--scale", "17"},
        {"--replay", "--scale", "-16.5"},
        {"--replay", "--seek", "2"},
        {"--replay", "--pause", "x,1"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {VX_PLAY_TOOL, "rtsp://127.0.0.1:9/replay/Recording_1"};
        args.insert(args.end(), row.begin(), row.end());
        std::string output;
        EXPECT_EQ(vxtest::run_program(args, &output, 30), 2) << row[0] << " " << (row.size() > 1 ? row[1] : "");
    }
}

} // namespace

#endif
