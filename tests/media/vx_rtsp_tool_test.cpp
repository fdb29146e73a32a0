// `vx-rtsp` against the RTSP test server: events, transport, codecs, picture
// size and a steady count of access units per second.
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"
#include "tests/media/audio_tone.h"

#include <algorithm>
#include <functional>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One run of the tool with its output read through a pipe.
struct ToolRun {
    pid_t pid = -1;
    int out_fd = -1;
};

ToolRun start_tool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {VX_RTSP_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ToolRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc = posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        run.pid = -1;
        return run;
    }
    run.out_fd = out[0];
    return run;
}

// Its output lines once it has ended, and the exit status in *status. When
// enough(lines) holds the tool is interrupted, so a run lasts as long as the
// machine needs to show what the test looks for, bounded by the tool's own -s.
std::vector<std::string> finish_tool(ToolRun run, int* status,
                                     const std::function<bool(const std::vector<std::string>&)>& enough = {})
{
    std::vector<std::string> lines;
    *status = -1;
    if (run.pid < 0)
        return lines;
    std::string partial;
    bool interrupted = false;
    char buf[1024];
    ssize_t n;
    while ((n = read(run.out_fd, buf, sizeof(buf))) > 0) {
        partial.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
            lines.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
        }
        if (!interrupted && enough && enough(lines)) {
            kill(run.pid, SIGINT);
            interrupted = true;
        }
    }
    close(run.out_fd);
    int ws = 0;
    waitpid(run.pid, &ws, 0);
    *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return lines;
}

// What a play printed: after "event 3" (playing) the description follows at the
// next whole second, the picture size once a picture was parsed, and one count
// per second throughout; the counts from the picture size on are kept.
struct PlaySummary {
    bool playing = false, described = false, sized = false;
    std::vector<int> rates_after_picture;
};

PlaySummary summarize(const std::vector<std::string>& lines, const std::string& description)
{
    PlaySummary p;
    for (const auto& line : lines) {
        p.playing = p.playing || line == "event 3";
        p.described = p.described || (p.playing && line == description);
        p.sized = p.sized || (p.described && line == "picture 320x240");
        if (p.sized && line.find(" access units/s") != std::string::npos)
            p.rates_after_picture.push_back(atoi(line.c_str()));
    }
    return p;
}

std::vector<std::string> run_tool(const std::vector<std::string>& args, int* status)
{
    return finish_tool(start_tool(args), status);
}

} // namespace

TEST(VxRtspTool, PrintsTransportCodecPictureSizeAndUnitsPerSecond)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    const struct {
        const char* path;
        const char* transport;
        const char* description;
    } cases[] = {{"/h264", "tcp", "transport RTP/AVP/TCP interleaved, video H.264, audio none"},
                 {"/h265", "udp", "transport RTP/AVP UDP, video H.265, audio none"},
                 {"/mjpeg", "tcp", "transport RTP/AVP/TCP interleaved, video JPEG, audio none"}};
    // The three run side by side.
    std::vector<ToolRun> runs;
    for (const auto& c : cases) {
        std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + c.path;
        runs.push_back(start_tool({url, "-t", c.transport, "-s", "90"}));
    }
    for (size_t k = 0; k < runs.size(); k++) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.path);
        int status = -1;
        // Interrupted once two whole seconds of play were counted.
        std::vector<std::string> lines = finish_tool(runs[k], &status, [&](const std::vector<std::string>& so_far) {
            return summarize(so_far, c.description).rates_after_picture.size() >= 2;
        });
        // The tool's whole output on any failure below: under load the cause
        // (a reply deadline passed, a second without units) shows in it.
        std::string output;
        for (const auto& line : lines)
            output += line + "\n";
        SCOPED_TRACE(output);
        EXPECT_EQ(0, status);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ("event 1", lines[0]);
        PlaySummary play = summarize(lines, c.description);
        EXPECT_TRUE(play.playing);
        EXPECT_TRUE(play.described);
        EXPECT_TRUE(play.sized);
        // A 10 frames/s stream: at least a unit a second on average, however busy
        // the machine (a single second may pass empty on a loaded one).
        ASSERT_GE(play.rates_after_picture.size(), 2u);
        int units = 0;
        for (int rate : play.rates_after_picture)
            units += rate;
        EXPECT_GE(units, static_cast<int>(play.rates_after_picture.size()));
    }
}

// Over RTSPS, its HTTPS tunnel and with SRTP keyed by MIKEY the tool prints
// the carrier, the protection and the suite.
TEST(VxRtspTool, PrintsCarrierAndProtection)
{
    vxtest::TempDir dir;
    vxtest::TestCert cert;
    ASSERT_TRUE(vxtest::make_test_cert(dir.path(), "server", "localhost", "DNS:localhost,IP:127.0.0.1", &cert));
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--tls-cert", cert.cert_path, "--tls-key", cert.key_path, "--savp"}));
    const std::string host = "127.0.0.1:" + std::to_string(peer.port());
    const struct {
        std::string url;
        const char* transport;
        const char* carrier;
    } cases[] = {
        {"rtsps://" + host + "/h264", "transport RTP/AVP/TCP interleaved, video H.264, audio none",
         "carrier RTSPS, protection TLS"},
        {"https://" + host + "/h264", "transport RTP/AVP/TCP interleaved, video H.264, audio none",
         "carrier RTSP over HTTPS tunnel, protection TLS"},
        {"rtsps://" + host + "/h264-savp", "transport RTP/SAVP/TCP interleaved, video H.264, audio none",
         "carrier RTSPS, protection SRTP, suite AES_CM_128_HMAC_SHA1_80 (AES-CM-128, MIKEY)"},
    };
    std::vector<ToolRun> runs;
    for (const auto& c : cases)
        runs.push_back(start_tool({c.url, "-s", "90", "--pin-folder", dir.path()}));
    for (size_t k = 0; k < runs.size(); k++) {
        SCOPED_TRACE(cases[k].url);
        int status = -1;
        std::vector<std::string> lines = finish_tool(runs[k], &status, [](const std::vector<std::string>& so_far) {
            return std::find(so_far.begin(), so_far.end(), "picture 320x240") != so_far.end();
        });
        EXPECT_EQ(0, status);
        auto has = [&](const std::string& wanted) {
            return std::find(lines.begin(), lines.end(), wanted) != lines.end();
        };
        std::string output;
        for (const auto& line : lines)
            output += line + "\n";
        EXPECT_TRUE(has("event 3")) << output;
        EXPECT_TRUE(has(cases[k].transport));
        EXPECT_TRUE(has(cases[k].carrier));
        EXPECT_TRUE(has("picture 320x240"));
    }
}

TEST(VxRtspTool, RefusesBadArguments)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"rtsp://127.0.0.1/x", "-t", "sctp"}, {"rtsp://127.0.0.1/x", "-q", "1"},
          {"rtsp://127.0.0.1/x", "-s"}}) {
        int status = -1;
        run_tool(args, &status);
        EXPECT_EQ(2, status);
    }
}

TEST(VxRtspTool, HelpPrintsTheUsageAndSucceeds)
{
    // A password that reads like the option stays a password (the address is refused).
    const struct {
        std::vector<std::string> args;
        int status;
        bool usage_on_stdout;
    } rows[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"rtsp://127.0.0.1:9/x", "--help"}, 0, true},
        {{"rtspx://127.0.0.1:9/x", "-p", "-h"}, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.back());
        int status = -1;
        const std::vector<std::string> lines = run_tool(row.args, &status);
        EXPECT_EQ(row.status, status);
        EXPECT_EQ(row.usage_on_stdout, !lines.empty() && lines.front().rfind("usage: vx-rtsp URL", 0) == 0);
    }
}

// ---- talk-back ----

TEST(VxRtspTool, TalksASineOrAWavFileIntoTheBackChannel)
{
    vxtest::TempDir dir;
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--backchannel", dir.path()}));
    // A 600 Hz WAV file at 16 kHz, made by ffmpeg.
    std::string wav = dir.file("tone.wav");
    std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=600:sample_rate=16000 -t 5 " + wav;
    ASSERT_EQ(0, system(cmd.c_str()));
    const struct {
        const char* mount;
        const char* transport;
        std::vector<std::string> source;
        const char* description;
        int hz;
    } cases[] = {{"pcma", "tcp", {"--talk-sine", "1000"}, "talk-back G.711 A-law payload 8, 8000 Hz 1 ch", 1000},
                 {"pcmu", "udp", {"--talk", wav}, "talk-back G.711 mu-law payload 0, 8000 Hz 1 ch", 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mount);
        std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/backchannel/" + c.mount;
        std::vector<std::string> args = {url, "-t", c.transport, "-s", "60"};
        args.insert(args.end(), c.source.begin(), c.source.end());
        const std::string raw = dir.file(std::string(c.mount) + ".raw");
        int status = -1;
        // Interrupted once the server has written more than two seconds of the talk
        // (8000 Hz, 16-bit); the tool prints a line a second, when this is asked.
        std::vector<std::string> lines = finish_tool(start_tool(args), &status, [&](const std::vector<std::string>&) {
            struct stat st {};
            return stat(raw.c_str(), &st) == 0 && st.st_size > 8000 * 2 * 2;
        });
        EXPECT_EQ(0, status);
        bool described = false;
        for (const auto& line : lines)
            described = described || line == c.description;
        EXPECT_TRUE(described);
        std::vector<int16_t> pcm = vxtest::read_s16_file(raw);
        ASSERT_GT(pcm.size(), 8000u * 2);
        EXPECT_NEAR(vxtest::dominant_hz(pcm, 1, 8000), c.hz, 3);
    }
    int status = -1;
    run_tool({"rtsp://127.0.0.1:1/x", "--talk", dir.file("missing.wav")}, &status);
    EXPECT_EQ(1, status);
}
