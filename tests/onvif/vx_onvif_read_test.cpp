// `vx-onvif read` end to end against the camera simulator over loopback: the
// camera shapes it reads, what it prints, how it fails, and the exact requests
// it sends (the order the application reads a camera in, no extra round trip).
#include "onvif/core/onvif_ops.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/sim_jpeg.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vxtest::ToolRun;

// Runs the read command against a fresh simulator per case and compares its printed lines, exit
// status and error text with what that camera should produce. Arguments are built from base_args
// and extended by with, and the simulator's log is turned by wire into a list that can be compared
// with the expected requests. Presets are stored through the client library before the tool runs,
// so the log has to be cleared between the two. The cases go from complete reads over either media
// service to IPv6, both authentication schemes, a shifted camera clock and failures.
ToolRun run_tool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {VX_ONVIF_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return vxtest::run_program(all);
}

std::vector<std::string> base_args(const vxtest::CameraSim& sim, const char* password = "admin")
{
    // Some tests depend on these positions: element 0 is the command name, which one test removes,
    // and element 2 is the host, which the IPv6 test replaces.
    return {"read", "--host", "127.0.0.1", "--port", std::to_string(sim.port()), "--user", "admin", "--password",
        password};
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    // The list was taken by value, so the caller's own arguments stay unchanged.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool has_line(const std::string& text, const std::string& line)
{
    // Newlines on both sides force a whole-line match: "media: media" is not found in a line
    // "media: media2". The one put before the text lets the first line match too, and leading
    // spaces count.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The text without its clock line, which moves on between two reads.
std::string without_clock(const std::string& text)
{
    // The newline in the search text keeps the word from matching inside another line. It also
    // means that a clock line at the very start of the text would be left in.
    size_t at = text.find("\nclock: ");
    if (at == std::string::npos)
        return text;
    size_t end = text.find('\n', at + 1);
    // The newline that ends the clock line is kept and the one before it is dropped, so "a\nclock:
    // x\nb" becomes "a\nb".
    return text.substr(0, at) + (end == std::string::npos ? "" : text.substr(end));
}

// "path op" of each request ("GET path" for downloads).
std::vector<std::string> wire(const vxtest::CameraSim& sim)
{
    std::vector<std::string> out;
    // Requests stay in the order the simulator logged them, which is what lets a test check
    // sequence as well as content.
    for (const auto& r : sim.requests())
        out.push_back(r.method == "GET" ? "GET " + r.path : r.path + " " + r.op);
    return out;
}

// Stores a preset by calling the client library directly rather than the tool, and returns the
// token the camera gave it, which the tests then look for in the printed lines.
std::string add_preset(vxtest::CameraSim& sim, const char* profile, const char* name)
{
    ONVIF_DEVICE dev;
    sim.init_device(&dev, "admin", "admin", 1);
    // No capabilities are read for this device record, so the PTZ service path is filled in by
    // hand. This comes after init_device, so the set-up cannot overwrite it.
    snprintf(dev.Capabilities.PTZ.XAddr.path, sizeof(dev.Capabilities.PTZ.XAddr.path), "/onvif/ptz_service");
    // Tokens are timed by the host clock here: these cameras keep the host's time.
    ptz_SetPreset_REQ req = {};
    snprintf(req.ProfileToken, sizeof(req.ProfileToken), "%s", profile);
    snprintf(req.PresetName, sizeof(req.PresetName), "%s", name);
    req.PresetNameFlag = 1;
    ptz_SetPreset_RES res = {};
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // string, so a failure is recorded here and the function goes on.
    EXPECT_EQ(1, onvif_ptz_SetPreset(&dev, &req, &res)) << onvif_GetErrString(&dev);
    return res.PresetToken;
}

const char kDev[] = "/onvif/device_service";
const char kMedia[] = "/onvif/media_service";
const char kMedia2[] = "/onvif/media2_service";
const char kPtz[] = "/onvif/ptz_service";

// This gives the same "path op" form as wire, so expected and logged requests compare as plain
// strings.
std::string at(const char* path, const char* op)
{
    return std::string(path) + " " + op;
}

// The application's read: clock, identity, capabilities, services, sources,
// PTZ (when offered); then the media part, the snapshot address of the first
// profile (the image only for --snapshot-out: one Digest challenge on the
// download); then what the tool prints beyond it: the presets once per PTZ node
// (both profiles share one) and the imaging settings.
TEST(VxOnvifRead, RequestsFollowTheReadOrderWithNoExtraRoundTrip)
{
    // Each row joins a camera shape, extra tool options and the requests expected in the media
    // part. GetStreamUri stands twice because there are two profiles. The encoder configurations
    // are requested separately only in the rows read over the older media service. The image is a
    // flag and not an option in tool_args because its output path exists only after the row's
    // temporary directory is made.
    struct Row {
        const char* name;
        std::vector<std::string> sim_args;
        std::vector<std::string> tool_args;
        const char* media_line;
        std::vector<std::string> media_part;
        bool ptz;
        bool image; // --snapshot-out given
    } rows[] = {
        {"media2 camera with PTZ", {}, {}, "media: media2",
            {at(kMedia2, "GetVideoSourceConfigurations"), at(kMedia2, "GetAudioSourceConfigurations"),
                at(kMedia2, "GetProfiles"), at(kMedia2, "GetStreamUri"), at(kMedia2, "GetStreamUri")},
            true, false},
        {"media2 camera with PTZ, image written", {}, {}, "media: media2",
            {at(kMedia2, "GetVideoSourceConfigurations"), at(kMedia2, "GetAudioSourceConfigurations"),
                at(kMedia2, "GetProfiles"), at(kMedia2, "GetStreamUri"), at(kMedia2, "GetStreamUri")},
            true, true},
        {"media-only camera without PTZ", {"--without", "media2,ptz"}, {}, "media: media",
            {at(kMedia, "GetVideoSourceConfigurations"), at(kMedia, "GetAudioSourceConfigurations"),
                at(kMedia, "GetVideoEncoderConfigurations"), at(kMedia, "GetAudioEncoderConfigurations"),
                at(kMedia, "GetProfiles"), at(kMedia, "GetStreamUri"), at(kMedia, "GetStreamUri")},
            false, false},
        {"media2 camera read over media", {}, {"--media", "1"}, "media: media",
            {at(kMedia, "GetVideoSourceConfigurations"), at(kMedia, "GetAudioSourceConfigurations"),
                at(kMedia, "GetVideoEncoderConfigurations"), at(kMedia, "GetAudioEncoderConfigurations"),
                at(kMedia, "GetProfiles"), at(kMedia, "GetStreamUri"), at(kMedia, "GetStreamUri")},
            true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("wsse", "admin", "admin", row.sim_args));
        std::string door, yard;
        // Both presets are stored under Profile_1. The check for Profile_2 further down therefore
        // passes only if the tool shows a node's presets for each profile that uses it.
        if (row.ptz) {
            door = add_preset(sim, "Profile_1", "Door");
            yard = add_preset(sim, "Profile_1", "Yard");
        }
        vxtest::TempDir dir;
        std::vector<std::string> tool_args = row.tool_args;
        if (row.image)
            tool_args.insert(tool_args.end(), {"--snapshot-out", dir.file("snap.jpg")});
        // Storing the presets sent requests of its own. Without this they would stand before the
        // tool's requests in the log and the comparison would fail.
        sim.clear_log();
        ToolRun run = run_tool(with(base_args(sim), tool_args));
        ASSERT_EQ(0, run.status) << run.err;

        // These requests are common to all rows. The list then grows in the order of the read, so
        // each conditional insertion must stay at its place between the others.
        std::vector<std::string> expected = {at(kDev, "GetSystemDateAndTime"), at(kDev, "GetDeviceInformation"),
            at(kDev, "GetCapabilities"), at(kDev, "GetServices"), at(kMedia, "GetVideoSources"),
            at(kMedia, "GetAudioSources")};
        if (row.ptz)
            expected.insert(expected.end(), {at(kPtz, "GetNodes"), at(kPtz, "GetConfigurations")});
        expected.insert(expected.end(), row.media_part.begin(), row.media_part.end());
        expected.push_back(at(kMedia, "GetSnapshotUri"));
        if (row.image)
            expected.insert(expected.end(), {"GET /snapshot?profile=Profile_1", "GET /snapshot?profile=Profile_1"});
        if (row.ptz)
            expected.push_back(at(kPtz, "GetPresets"));
        expected.push_back("/onvif/imaging_service GetImagingSettings");
        // Whole lists are compared, so a missing, repeated or reordered request fails the row.
        EXPECT_EQ(expected, wire(sim));
        EXPECT_EQ(row.image, run.out.find("\n  bytes: ") != std::string::npos) << run.out;

        EXPECT_TRUE(has_line(run.out, row.media_line)) << run.out;
        EXPECT_TRUE(has_line(run.out, "profile: Profile_1")) << run.out;
        EXPECT_TRUE(has_line(run.out, "  name: mainStream")) << run.out;
        EXPECT_TRUE(has_line(run.out, "  encoder: H264 1920x1080")) << run.out;
        EXPECT_TRUE(has_line(run.out, "  stream: rtsp://127.0.0.1:8554/Profile_1")) << run.out;
        EXPECT_TRUE(has_line(run.out, "profile: Profile_2")) << run.out;
        EXPECT_TRUE(has_line(run.out, "  stream: rtsp://127.0.0.1:8554/Profile_2")) << run.out;
        // Comparing with the flag checks both directions: the line must be there with PTZ and must
        // be absent without it.
        EXPECT_EQ(row.ptz, has_line(run.out, "ptz node: PTZNode_1")) << run.out;
        EXPECT_EQ(row.ptz, has_line(run.out, "ptz preset: Profile_1 " + door + " Door")) << run.out;
        EXPECT_EQ(row.ptz, has_line(run.out, "ptz preset: Profile_1 " + yard + " Yard")) << run.out;
        // The second profile is on the same node: its presets come from the one read.
        EXPECT_EQ(row.ptz, has_line(run.out, "ptz preset: Profile_2 " + door + " Door")) << run.out;
        std::string service_media2 = "service: media2 http://127.0.0.1:" + std::to_string(sim.port()) + kMedia2;
        // An empty sim_args stands for a camera that offers media2, as the only row with simulator
        // options removes that service. The row read over media still expects the line, because
        // the service is listed even when it is not used. A new row with other simulator options
        // would need a different condition here.
        EXPECT_EQ(row.sim_args.empty(), has_line(run.out, service_media2)) << run.out;
    }
}

TEST(VxOnvifRead, PrintsIdentityClockImagingAndSnapshot)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    vxtest::TempDir dir;
    std::string jpeg = dir.file("snap.jpg");
    ToolRun run = run_tool(with(base_args(sim), {"--snapshot-out", jpeg}));
    ASSERT_EQ(0, run.status) << run.err;
    std::string port = std::to_string(sim.port());
    // Each entry must appear as a complete line. The byte count comes from the shared image: 20
    // header bytes, 4 rounds of 256 and 2 closing bytes, so the line reads "  bytes: 1046".
    for (const std::string& line : std::vector<std::string>{"manufacturer: Vextora", "model: SIM-1", "firmware: 1.0.0", "serial: SIM0001",
             "hardware: sim-hw", "service: device http://127.0.0.1:" + port + kDev,
             "service: media http://127.0.0.1:" + port + kMedia, "service: ptz http://127.0.0.1:" + port + kPtz,
             "imaging: VideoSource_1 brightness=50 contrast=50 saturation=50 sharpness=50",
             "snapshot: http://127.0.0.1:" + port + "/snapshot?profile=Profile_1",
             "  bytes: " + std::to_string(vxtest::sim_snapshot_jpeg().size())})
        EXPECT_TRUE(has_line(run.out, line)) << line << "\n" << run.out;
    // The time itself changes from run to run, so only the label and the first two digits of the
    // year are checked.
    EXPECT_NE(std::string::npos, run.out.find("\nclock: UTC 20")) << run.out;
    // The image holds every byte value, zero and newline included, so a download cut at a zero
    // byte or altered as text would differ here.
    EXPECT_EQ(vxtest::sim_snapshot_jpeg(), vxtest::read_file(jpeg));
    EXPECT_EQ("", run.err);

    // The same command without its name.
    std::vector<std::string> args = with(base_args(sim), {"--snapshot-out", dir.file("again.jpg")});
    // Element 0 is the word "read"; without it the list starts at --host.
    args.erase(args.begin());
    ToolRun bare = run_tool(args);
    EXPECT_EQ(0, bare.status) << bare.err;
    // The two runs write to differently named files, so equal output also shows that the file name
    // is not printed.
    EXPECT_EQ(without_clock(run.out), without_clock(bare.out));
}

TEST(VxOnvifRead, CameraOnIpv6Loopback)
{
    vxtest::CameraSim sim;
    // A simulator that cannot start on ::1 is taken as a host without IPv6, and the test is
    // skipped instead of failed.
    if (!sim.start("wsse", "admin", "admin", {"--host", "::1"}))
        GTEST_SKIP() << "no IPv6 loopback here";
    vxtest::TempDir dir;
    std::vector<std::string> args = with(base_args(sim), {"--snapshot-out", dir.file("snap.jpg")});
    args[2] = "::1";
    ToolRun run = run_tool(args); // the image is downloaded over IPv6 too
    ASSERT_EQ(0, run.status) << run.err;
    // The address goes to --host bare, but inside a URL it needs brackets to separate its colons
    // from the one before the port.
    std::string base = "http://[::1]:" + std::to_string(sim.port());
    EXPECT_TRUE(has_line(run.out, "service: device " + base + kDev)) << run.out;
    EXPECT_TRUE(has_line(run.out, "snapshot: " + base + "/snapshot?profile=Profile_1")) << run.out;
    EXPECT_TRUE(has_line(run.out, "  bytes: " + std::to_string(vxtest::sim_snapshot_jpeg().size()))) << run.out;
}

TEST(VxOnvifRead, CameraThatNeedsHttpDigest)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest"));
    ToolRun run = run_tool(with(base_args(sim), {"--auth", "digest"}));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(has_line(run.out, "  stream: rtsp://127.0.0.1:8554/Profile_1")) << run.out;
    // Every request went without a UsernameToken and was answered after one challenge.
    auto reqs = sim.requests();
    ASSERT_FALSE(reqs.empty());
    // Requests come in pairs. Entry 0 carries no Digest header and is challenged, entry 1 is the
    // answer with the header, and so on, so odd positions must have it and even ones must not. A
    // reused challenge would break this pattern.
    for (size_t i = 0; i < reqs.size(); i++) {
        EXPECT_EQ(std::string::npos, reqs[i].body.find("wsse:Security")) << reqs[i].op;
        EXPECT_EQ(i % 2 == 1, reqs[i].authorization.rfind("Digest ", 0) == 0) << i << " " << reqs[i].op;
    }
}

TEST(VxOnvifRead, RefusedPasswordSaysAuthenticationFailed)
{
    // The first column is the scheme the camera demands and the second is the tool's --auth value.
    // The first and third rows use the same camera, once with the scheme left to the tool and once
    // with it fixed.
    struct {
        const char* auth;
        const char* tool_auth;
    } rows[] = {{"wsse", "auto"}, {"digest", "digest"}, {"wsse", "wsse"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.auth);
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start(row.auth));
        ToolRun run = run_tool(with(base_args(sim, "wrong"), {"--auth", row.tool_auth}));
        EXPECT_NE(0, run.status);
        EXPECT_NE(std::string::npos, run.err.find("Authentication failed")) << run.err;
        // A refused read prints nothing at all, not even what the clock request before it
        // returned.
        EXPECT_EQ("", run.out);
        // The read stops at the first refused step.
        std::vector<std::string> ops;
        for (const auto& r : sim.requests())
            ops.push_back(r.op);
        // In the read order the clock request comes first and GetDeviceInformation second, so
        // nothing from GetCapabilities onwards may have been sent.
        EXPECT_EQ("GetDeviceInformation", ops.back());
    }
}

TEST(VxOnvifRead, CameraClockAnHourOffStillAuthenticates)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--clock-offset", "3600"}));
    // A WS-Security token carries its creation time, so fixing the scheme to wsse makes the hour's
    // difference matter to the login.
    ToolRun run = run_tool(with(base_args(sim), {"--auth", "wsse"}));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(has_line(run.out, "  stream: rtsp://127.0.0.1:8554/Profile_2")) << run.out;
    // The clock line shows the camera's hour, an hour ahead of the host's.
    time_t ahead = time(nullptr) + 3600;
    struct tm tm;
    // Adding seconds before the conversion lets the day roll over properly: 23:30 on the host
    // becomes hour 00, not 24.
    gmtime_r(&ahead, &tm);
    char hour[8];
    // The hour is padded to two digits and enclosed by T and a colon, as in "T07:", so it cannot
    // match the minutes or the date.
    snprintf(hour, sizeof(hour), "T%02d:", tm.tm_hour);
    size_t clock = run.out.find("\nclock: UTC ");
    ASSERT_NE(std::string::npos, clock) << run.out;
    // The 40 characters from the clock label bound the search, so an hour-like text much further
    // down cannot satisfy it.
    EXPECT_NE(std::string::npos, run.out.substr(clock, 40).find(hour)) << run.out.substr(clock, 40);
}

TEST(VxOnvifRead, FailuresExitNonZeroWithTheReason)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--without", "media2"}));
    // Media2 asked for on a camera without it.
    ToolRun media2 = run_tool(with(base_args(sim), {"--media", "2"}));
    // A service the camera lacks is a failure of the read and gives 1, while the malformed command
    // lines at the end give 2.
    EXPECT_EQ(1, media2.status);
    EXPECT_NE(std::string::npos, media2.err.find("vx-onvif read: ")) << media2.err;

    // Nothing listens on the port any more.
    int port = sim.port();
    sim.stop();
    ToolRun closed = run_tool({"read", "--host", "127.0.0.1", "--port", std::to_string(port), "--timeout", "2000"});
    EXPECT_EQ(1, closed.status);
    EXPECT_NE(std::string::npos, closed.err.find("Connect failure")) << closed.err;

    struct {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{"read", "--port", "80"}, "--host is required"},
        {{"read", "--host", "127.0.0.1", "--port", "0"}, "--port takes"},
        {{"read", "--host", "127.0.0.1", "--media", "3"}, "--media takes"},
        {{"read", "--host", "127.0.0.1", "--auth", "basic"}, "--auth takes"},
        {{"read", "--host", "127.0.0.1", "--user", std::string(40, 'u')}, "at most 31"},
        {{"read", "--host"}, "missing value"},
        {{"read", "--host", "127.0.0.1", "--colour", "red"}, "unknown option"},
    };
    // Each row pairs a command line with a fragment of its expected message, so the test fails if
    // the right status comes with the wrong reason. The user name of 40 characters, for example,
    // exceeds the limit of 31 that its message names.
    for (const auto& b : bad) {
        ToolRun run = run_tool(b.args);
        EXPECT_EQ(2, run.status) << b.says;
        EXPECT_NE(std::string::npos, run.err.find(b.says)) << run.err;
    }
}

} // namespace
