// vx-devices end to end against the camera simulator: main and sub per channel,
// a shared stream address, the tree's picture, and refused arguments.
#include "tests/app/app_test_env.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/ui/vx_devices_run.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using ToolRun = vxtest::VxDevicesRun;

// Adds nothing to the environment. A run that crashes or times out comes back with status -1, so
// it cannot be mistaken for the 1 or 2 that the tests below expect.
ToolRun runTool(const QStringList& args)
{
    return vxtest::runVxDevices(args);
}

} // namespace

TEST(VxDevices, PrintsMainAndSubPerChannelAndDrawsTheTree)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    // With two channels the checks can use channel 2, whose tokens (VideoSource_2, Profile_2_1,
    // Profile_2_2) show that each channel gets its own streams and not those of the first.
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--channels", "2"}));
    const QString png = env.root() + "/tree.png";
    // Keep --png and its value last: the second run below takes the first eight entries, four
    // options with their values, to leave them out.
    const QStringList args = {"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "admin", "--png", png};
    ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Each text must equal a whole printed line, leading spaces included, so the nesting of
    // device, channel and stream is checked too. The order of the lines is not.
    for (const char* line : {"device 1: VextoraSim (LAN)", "  category: IP Camera", "  status: Reachable",
             "  channel 2 (VideoSource_2): Channel 2",
             "    main: rtsp://127.0.0.1:8554/Profile_2_1 profile=Profile_2_1 hasAlternative=yes sharedUri=no",
             "    sub: rtsp://127.0.0.1:8554/Profile_2_2 profile=Profile_2_2 hasAlternative=yes sharedUri=no"})
        EXPECT_TRUE(run.out.split('\n').contains(QString::fromUtf8(line))) << line << "\n" << run.out.toStdString();
    // QImage stays null when the file is missing or cannot be decoded, so this covers both the
    // writing and the format of the picture.
    const QImage picture(png);
    EXPECT_FALSE(picture.isNull());

    // Both sources hand out one address: the choice says so.
    ASSERT_TRUE(sim.control("{\"shared_uri\":\"rtsp://127.0.0.1:8554/all\"}"));
    // The same login without --png. The check below looks for part of a line and uses channel 1's
    // main stream, with sharedUri now yes where the first run printed no.
    run = runTool(args.mid(0, 8));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("main: rtsp://127.0.0.1:8554/all profile=Profile_1_1 hasAlternative=yes sharedUri=yes"))
        << run.out.toStdString();
}

TEST(VxDevices, RefusesBadArgumentsAndReportsACameraError)
{
    // These three runs need no camera, as the arguments are refused first: no --host, port 0, and
    // an unknown option.
    EXPECT_EQ(runTool({"--port", "80"}).status, 2);
    EXPECT_EQ(runTool({"--host", "127.0.0.1", "--port", "0"}).status, 2);
    EXPECT_EQ(runTool({"--host", "127.0.0.1", "--bogus", "1"}).status, 2);
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin"));
    const ToolRun run = runTool({"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "wrong"});
    // The arguments are well formed, so a rejected login ends in 1 and not 2. The reason goes to
    // the error output, and standard output stays empty, without a partial tree.
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_TRUE(run.out.isEmpty());
}

// --menu lists the context menus the window builds for the device and channel rows.
TEST(VxDevices, MenuListsTheDeviceAndChannelMenus)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--channels", "2", "--with", "recording,search,replay,deviceio"}));
    const QStringList args = {"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "admin", "--menu"};
    ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    // indexOf gives -1 for a heading that is not printed. The assertion below rules that out and
    // also fixes the order of the headings, on which the slices that follow depend.
    const qsizetype device = lines.indexOf(QStringLiteral("menu of device 1:"));
    const qsizetype channel1 = lines.indexOf(QStringLiteral("menu of channel 1 (VideoSource_1):"));
    const qsizetype channel2 = lines.indexOf(QStringLiteral("menu of channel 2 (VideoSource_2):"));
    ASSERT_TRUE(device >= 0 && channel1 > device && channel2 > channel1) << run.out.toStdString();
    // The rows strictly between the two headings: with headings at 10 and 14, mid(11, 3) gives
    // rows 11 to 13.
    const QStringList deviceMenu = lines.mid(device + 1, channel1 - device - 1);
    const QStringList expected = {"Open all channels", "Set login user", "Add device", "--", "Local Playback\u2026",
        "Check source for VMS\u2026", "Rename device\u2026", "Set location\u2026", "Play stream URL\u2026",
        "Modify device", "Delete device", "Clear devices", "Export device list...", "Import device list...", "--",
        "User manager", "--", "Device information", "Network addresses\u2026", "Time settings", "Network settings",
        "Image settings", "Capture snapshot", "OSD Setting", "Channel manager", "Media profiles (configuration)",
        "  mainStream", "  subStream", "  mainStream", "  subStream", "Video encoding settings",
        "Audio encoding settings", "Preset manager", "Recording control", "Recording replay", "Event",
        "  Event subscribe", "  Event poll", "  Event viewer", "  Event action settings ...", "Analytics setting",
        "Relay output settings", "System log", "--", "Maintain", "  Reboot", "  Soft reset", "  Hard reset",
        "  System backup", "  System restore", "  Firmware upgrade"};
    EXPECT_EQ(deviceMenu, expected) << run.out.toStdString();
    const QStringList channelMenu = {"Open channel", "[Open camera to listen]", "Local Playback\u2026",
        "Rename channel\u2026", "Set location\u2026", "Check source for VMS\u2026", "Network addresses\u2026"};
    // Compares the seven rows directly under each channel's heading; rows further down are outside
    // this check.
    EXPECT_EQ(lines.mid(channel1 + 1, channelMenu.size()), channelMenu);
    EXPECT_EQ(lines.mid(channel2 + 1, channelMenu.size()), channelMenu);

    // The capability switches reach the listing.
    ASSERT_TRUE(sim.control(R"({"service_caps": {"FirmwareUpgrade": false, "RelayOutputs": 0}})"));
    // A new process with the same arguments, so the changed capabilities are read afresh.
    run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.split('\n').contains(QStringLiteral("  Firmware upgrade")));
    EXPECT_FALSE(run.out.split('\n').contains(QStringLiteral("Relay output settings")));
    // An entry that was not switched off must remain; otherwise an empty listing would satisfy the
    // two checks above.
    EXPECT_TRUE(run.out.split('\n').contains(QStringLiteral("  Reboot")));
}
