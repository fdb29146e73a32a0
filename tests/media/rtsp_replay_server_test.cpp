// Replay sessions against GStreamer's ONVIF replay server (rtsp_server.py
// --replay), read from the server's request log: the first PLAY carries the
// range, a resume after PAUSE carries none, and a seek or a new range moves the
// same session at once (Immediate) with a clock Range that starts where asked.
#include "media/rtsp/rtsp_client.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct LoggedRequest {
    std::string method, session, require, range, immediate, range_answered;
};

std::string field(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\": \"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    return line.substr(at, line.find('"', at) - at);
}

std::vector<LoggedRequest> requests(const std::string& path)
{
    std::vector<LoggedRequest> out;
    std::istringstream in(vxtest::read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"event\": \"request\"") == std::string::npos)
            continue;
        out.push_back({field(line, "method"), field(line, "session_id"), field(line, "require"), field(line, "range"),
            field(line, "immediate"), field(line, "range_answered")});
    }
    return out;
}

std::vector<LoggedRequest> plays(const std::string& path)
{
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : requests(path))
        if (r.method == "PLAY")
            out.push_back(r);
    return out;
}

std::string clock_text(int64_t t)
{
    char buf[32];
    time_t tt = static_cast<time_t>(t);
    struct tm utc;
    gmtime_r(&tt, &utc);
    strftime(buf, sizeof(buf), "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

bool wait_plays(const std::string& log, size_t n)
{
    for (int i = 0; i < 600; i++) {
        if (plays(log).size() >= n)
            return true;
        struct timespec ts = {0, 50 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

TEST(RtspReplayServer, ResumeSendsNoRangeAndSeeksMoveTheSameSession)
{
    vxtest::TempDir dir;
    const std::string log = dir.file("rtsp.jsonl");
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--replay", "--log", log}));
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    const int64_t start = 1765700000;
    const int64_t end = start + 3600;
    client.set_replay_flag(1);
    client.set_rate_control_flag(1);
    client.set_replay_range(long(start), long(end));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/replay/Recording_3";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 30));
    ASSERT_TRUE(obs.wait_video(5, 30));
    ASSERT_TRUE(wait_plays(log, 1));
    const LoggedRequest first = plays(log)[0];
    EXPECT_EQ(first.require, "onvif-replay");
    EXPECT_EQ(first.range, "clock=" + clock_text(start) + "-" + clock_text(end));
    EXPECT_EQ(first.immediate, "");

    // Pause, then resume where it stopped: no Range.
    client.rtsp_pause();
    client.rtsp_play(RCUA_PLAY_RESUME);
    ASSERT_TRUE(wait_plays(log, 2));
    const LoggedRequest resume = plays(log)[1];
    EXPECT_EQ(resume.range, "");
    EXPECT_EQ(resume.require, "onvif-replay");
    EXPECT_EQ(resume.session, first.session);

    // A seek to the middle: Immediate, from there to the range's end.
    obs.clear_units();
    ASSERT_EQ(1, client.rtsp_replay_seek(start, end, start + 1800));
    // The same seek again while the first is on its way (a slider's move told
    // twice) sends nothing more.
    ASSERT_EQ(1, client.rtsp_replay_seek(start, end, start + 1800));
    ASSERT_TRUE(wait_plays(log, 3));
    const LoggedRequest seek = plays(log)[2];
    EXPECT_EQ(seek.range, "clock=" + clock_text(start + 1800) + "-" + clock_text(end));
    EXPECT_EQ(seek.immediate, "yes");
    EXPECT_EQ(seek.session, first.session);
    EXPECT_TRUE(obs.wait_video(5, 30));
    EXPECT_EQ(plays(log).size(), 3u);

    // A new range on the same session.
    ASSERT_EQ(1, client.rtsp_replay_seek(start + 7200, start + 7800, start + 7200));
    ASSERT_TRUE(wait_plays(log, 4));
    const LoggedRequest moved = plays(log)[3];
    EXPECT_EQ(moved.range, "clock=" + clock_text(start + 7200) + "-" + clock_text(start + 7800));
    EXPECT_EQ(moved.immediate, "yes");
    EXPECT_EQ(moved.session, first.session);
    // A seek outside its range is not sent.
    EXPECT_EQ(0, client.rtsp_replay_seek(start, end, end));
    EXPECT_EQ(0, client.rtsp_replay_seek(start, end, start - 1));

    client.rtsp_stop();
    client.rtsp_close();
    int setups = 0;
    for (const LoggedRequest& r : requests(log))
        setups += r.method == "SETUP" ? 1 : 0;
    EXPECT_EQ(setups, 1);
}

} // namespace
