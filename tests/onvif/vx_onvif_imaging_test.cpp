// vx-onvif imaging on the camera simulator: the elements and ranges it prints, a
// change sent with the dialog's request and read back, and the exit statuses for
// an element the camera did not report and for the camera's refusal.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> imaging(const vxtest::CameraSim& sim, const std::vector<std::string>& more)
{
    std::vector<std::string> all = {VX_ONVIF_TOOL, "imaging", "--host", "127.0.0.1", "--port",
        std::to_string(sim.port()), "--user", "admin", "--password", "admin"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(VxOnvifImaging, ReadsSetsAndRefuses)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest", "admin", "admin", {"--channels", "2"}));
    vxtest::ToolRun run = vxtest::run_program(imaging(sim, {}));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"source: VideoSource_1\n", "Brightness: 50\n", "Exposure.Mode: AUTO\n",
             "WhiteBalance.CrGain: 1.5\n", "Brightness range: 0..100\n", "Exposure.ExposureTime range: 10..40000\n",
             "IrCutFilter: AUTO\n"})
        EXPECT_TRUE(has(run.out, line)) << line << run.out;

    run = vxtest::run_program(
        imaging(sim, {"--source", "VideoSource_2", "--set", "Brightness=62.5", "--set", "Exposure.Mode=manual"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "Brightness: 62.5\n")) << run.out;
    EXPECT_TRUE(has(run.out, "Exposure.Mode: MANUAL\n")) << run.out;
    const std::string state = sim.state();
    EXPECT_TRUE(has(state, "\"force_persistence\": \"true\", \"source\": \"VideoSource_2\"")) << state;
    EXPECT_TRUE(has(state, "\"Brightness\": \"62.500000\"")) << state;

    // An element the camera did not report, or one it has no name for: 2, nothing sent.
    ASSERT_TRUE(sim.control("{\"imaging_settings_change\": {\"VideoSource_1\": {\"Sharpness\": null}}}"));
    for (const char* set : {"Sharpness=10", "Hue=3", "Brightness=bright"}) {
        run = vxtest::run_program(imaging(sim, {"--set", set}));
        EXPECT_EQ(run.status, 2) << set << run.out;
    }
    EXPECT_FALSE(has(sim.state(), "\"source\": \"VideoSource_1\"")) << sim.state();
    // The camera refuses a value outside its range: 1.
    run = vxtest::run_program(imaging(sim, {"--set", "Brightness=150"}));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(has(run.err, "vx-onvif imaging: ")) << run.err;
}

} // namespace
