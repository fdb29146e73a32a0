// vx-devices --encoder and --osds against the camera simulator: the fields the
// dialogs show, a change sent and kept, an untouched Apply, an item or value the
// dialog does not offer, a failed read, a write the camera refuses, and the OSD rows.
#include "tests/app/app_test_env.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/ui/vx_devices_run.h"

#include <gtest/gtest.h>

namespace {

// The tool pointed at sim, with the options after the login.
vxtest::VxDevicesRun runTool(const vxtest::CameraSim& sim, const QStringList& more)
{
    // The login options go first and the row's own options follow; the sum is a new list, so the
    // arguments in the case table stay as written.
    return vxtest::runVxDevices(vxtest::vxDevicesLogin(sim) + more);
}

// All rows run in order against one simulator, so a change sent by one row is still in place for
// the rows after it. The untouched row therefore comes first, while the bitrate and interval are
// still the starting ones.
TEST(VxDevicesEncoder, FieldsSetsAndApply)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    const struct {
        const char* name;
        QStringList args;
        // Exit status: 0 when the run succeeds, even with nothing to send, and 2 when --set names
        // a field or value that is not offered. Status 1 is checked after the loop.
        int status;
        QStringList lines; // each among the output
    } cases[] = {
        {"media untouched", {"--encoder", "video"}, 0,
            {"bitrate: 4096 (409..40960)", "interval: 1 (1..10)", "apply: nothing to send"}},
        {"media2 change", {"--media", "2", "--encoder", "video", "--set", "encoder=H265 640 x 360", "--set",
            "framerate=15", "--set", "quality=7"}, 0, {"framerate: 25 (1, 5, 10, 15, 25, 30)", "apply: sent"}},
        {"not offered", {"--media", "2", "--encoder", "video", "--set", "encoder=H264 333 x 180"}, 2, {}},
        {"out of range", {"--encoder", "video", "--set", "quality=11"}, 2, {}},
        {"no such field", {"--encoder", "audio", "--set", "gov=10"}, 2, {}},
        {"audio change", {"--encoder", "audio", "--set", "encoder=AAC", "--set", "bitrate=128"}, 0,
            {"samplerate: 8 (8)", "apply: sent"}},
        {"osds", {"--osds"}, 0,
            {"osd: Text\tUpperLeft\tyyyy-MM-dd HH:mm:ss\tOSD_1", "osd: Text\tLowerRight\tEntrance\tOSD_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vxtest::VxDevicesRun run = runTool(sim, c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // The match is on a whole output line, not a part of one. Rows with an empty list check
        // the exit status alone.
        for (const QString& line : c.lines)
            EXPECT_TRUE(run.lines().contains(line)) << line.toStdString() << "\n" << run.lines().join('\n').toStdString();
    }
    // Read after the last row, so this also shows that the later rows ending in 2 left the
    // accepted H265 change alone.
    const std::string state = sim.state();
    // This is a plain text search: it needs the two keys side by side, in this order and spacing.
    EXPECT_NE(state.find("\"encoding\": \"H265\", \"fps\": 15"), std::string::npos) << state;
    EXPECT_NE(state.find("\"bitrate\": 128, \"encoding\": \"AAC\""), std::string::npos) << state;

    // A read the camera refuses ends with status 1.
    ASSERT_TRUE(sim.control("{\"raw\": {\"trt:GetVideoEncoderConfigurationOptions\": \"<trt:Bad\"}}"));
    // These are the arguments of the first row, which exited 0; the difference under test is the
    // unclosed tag now set as the options reply.
    const vxtest::VxDevicesRun failed = runTool(sim, {"--encoder", "video"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains("Get video encoder configuration options failed! reason : ")) << failed.err.toStdString();
}

TEST(VxDevicesEncoder, ARefusedApplyExitsOne)
{
    vxtest::AppTestEnv env;
    // The absence checks at the end need a simulator that no other test has already set to quality
    // 7 or AAC.
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    ASSERT_TRUE(sim.control("{\"refuse\": [[\"SetVideoEncoderConfiguration\", \"H264\"], "
                            "[\"SetAudioEncoderConfiguration\", \"AAC\"]]}"));
    const struct {
        const char* name;
        QStringList args;
        int status;
        QString line; // the Apply line
    } cases[] = {
        {"media video", {"--encoder", "video", "--set", "quality=7"}, 1,
            "apply: Set video encoder configuration failed! reason : "},
        {"media2 video", {"--media", "2", "--encoder", "video", "--set", "quality=7"}, 1,
            "apply: Set video encoder configuration failed! reason : "},
        {"media audio", {"--encoder", "audio", "--set", "encoder=AAC"}, 1,
            "apply: Set audio encoder configuration failed! reason : "},
        {"media2 audio", {"--media", "2", "--encoder", "audio", "--set", "encoder=AAC"}, 1,
            "apply: Set audio encoder configuration failed! reason : "},
        // Nothing sent: nothing to refuse.
        {"untouched", {"--encoder", "video"}, 0, "apply: nothing to send"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vxtest::VxDevicesRun run = runTool(sim, c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // Starts empty for each row, so a run that prints no apply line fails the prefix check
        // below. If there were several, the last would count.
        QString apply;
        for (const QString& line : run.lines())
            if (line.startsWith(QStringLiteral("apply: ")))
                apply = line;
        EXPECT_TRUE(apply.startsWith(c.line)) << apply.toStdString();
        // A refusal carries the camera's reason after the text.
        if (c.status != 0) {
            // The expected text ends at "reason : ", so at least one more character must follow
            // it.
            EXPECT_GT(apply.size(), c.line.size()) << apply.toStdString();
        }
    }
    // The search covers the whole state, so a quality of 7 or an AAC encoding in any configuration
    // would fail here, not just in the one addressed.
    const std::string state = sim.state();
    EXPECT_EQ(state.find("\"quality\": 7"), std::string::npos) << state;
    EXPECT_EQ(state.find("\"encoding\": \"AAC\""), std::string::npos) << state;
}

} // namespace
