// vx-devices --profiles against the camera simulator, over Media and Media2: the
// printed tree (two spaces per level), a profile created from the first sources and
// one deleted through the dialog's pages (the tree again, the camera's state), and a
// refused delete of a fixed profile (the box's text, exit 1, nothing deleted).
#include "tests/app/app_test_env.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/ui/vx_devices_run.h"

#include <gtest/gtest.h>

namespace {

// The tool pointed at sim, with the options after the login.
vxtest::VxDevicesRun runTool(const vxtest::CameraSim& sim, const QStringList& more)
{
    return vxtest::runVxDevices(vxtest::vxDevicesLogin(sim) + more);
}

// The printed trees: the opening one, then (after a blank line) the one after a change.
QList<QStringList> trees(const QStringList& lines)
{
    QList<QStringList> out{QStringList()};
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            if (!out.last().isEmpty())
                out.append(QStringList());
            continue;
        }
        out.last().append(line);
    }
    if (out.last().isEmpty())
        out.removeLast();
    return out;
}

// The top-level rows (profile names) of a printed tree.
QStringList profileNames(const QStringList& tree)
{
    QStringList out;
    for (const QString& line : tree)
        if (!line.startsWith(' '))
            out.append(line);
    return out;
}

// The rows of one profile, its own line included, up to the next profile.
QStringList profileRows(const QStringList& tree, const QString& name)
{
    QStringList out;
    bool in = false;
    for (const QString& line : tree) {
        if (!line.startsWith(' '))
            in = line == name;
        if (in)
            out.append(line);
    }
    return out;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class VxDevicesProfiles : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start("none")); }
    QStringList media() const { return {"--media", QString::number(GetParam())}; }
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
};

TEST_P(VxDevicesProfiles, PrintsTheTree)
{
    const vxtest::VxDevicesRun run = runTool(sim, media() + QStringList({"--profiles"}));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QStringList> printed = trees(run.lines());
    ASSERT_EQ(printed.size(), 1) << run.lines().join('\n').toStdString();
    const QStringList& tree = printed[0];
    EXPECT_EQ(profileNames(tree), QStringList({"mainStream", "subStream"}));
    EXPECT_EQ(tree.mid(0, 5), QStringList({"mainStream", "  name: mainStream", "  token: Profile_1", "  fixed: true",
                                   "  Video Source Configuration:"}));
    const QStringList main = profileRows(tree, QStringLiteral("mainStream"));
    for (const char* line : {"  Audio Source Configuration:", "  Video Encoder Configuration:",
             "  Audio Encoder Configuration:", "  PTZ Configuration:", "    Video Source:", "      token: VideoSource_1",
             "    multicast:", "      TTL: 4"})
        EXPECT_TRUE(main.contains(QString::fromLatin1(line))) << line << "\n" << main.join('\n').toStdString();
    // Two spaces per level, never an odd indent.
    for (const QString& line : tree) {
        const qsizetype indent = line.size() - line.trimmed().size();
        EXPECT_EQ(indent % 2, 0) << line.toStdString();
    }
}

TEST_P(VxDevicesProfiles, CreateThenDeleteThroughThePages)
{
    const vxtest::VxDevicesRun created = runTool(sim, media() + QStringList({"--profiles", "--create", "yard"}));
    ASSERT_EQ(created.status, 0) << created.err.toStdString() << created.lines().join('\n').toStdString();
    const QList<QStringList> printed = trees(created.lines());
    ASSERT_EQ(printed.size(), 2) << created.lines().join('\n').toStdString();
    EXPECT_EQ(profileNames(printed[0]), QStringList({"mainStream", "subStream"}));
    EXPECT_EQ(profileNames(printed[1]), QStringList({"mainStream", "subStream", "yard"}));
    // Made from the first video and audio source configurations, with nothing else.
    const QStringList yard = profileRows(printed[1], QStringLiteral("yard"));
    ASSERT_GE(yard.size(), 4);
    EXPECT_EQ(yard[1], QStringLiteral("  name: yard"));
    EXPECT_EQ(yard[3], QStringLiteral("  fixed: false"));
    QStringList headings;
    for (const QString& line : yard)
        if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("   ")) && line.endsWith(':'))
            headings.append(line.trimmed());
    EXPECT_EQ(headings, QStringList({"Video Source Configuration:", "Audio Source Configuration:"}));
    const QString token = yard[2].mid(QStringLiteral("  token: ").size());
    ASSERT_FALSE(token.isEmpty());
    EXPECT_TRUE(has(sim.state(), "\"name\": \"yard\"")) << sim.state();

    const vxtest::VxDevicesRun deleted = runTool(sim, media() + QStringList({"--profiles", "--delete", token}));
    ASSERT_EQ(deleted.status, 0) << deleted.err.toStdString() << deleted.lines().join('\n').toStdString();
    const QList<QStringList> after = trees(deleted.lines());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(profileNames(after[0]), QStringList({"mainStream", "subStream", "yard"}));
    EXPECT_EQ(profileNames(after[1]), QStringList({"mainStream", "subStream"}));
    EXPECT_FALSE(has(sim.state(), "\"name\": \"yard\"")) << sim.state();
}

TEST_P(VxDevicesProfiles, RefusedDeleteOfAFixedProfilePrintsTheBoxAndExitsOne)
{
    sim.clear_log();
    const vxtest::VxDevicesRun run = runTool(sim, media() + QStringList({"--profiles", "--delete", "Profile_2"}));
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    // The opening tree, then the box's text in place of a second tree; the dialog
    // refuses a fixed profile without asking the camera.
    const QList<QStringList> printed = trees(run.lines());
    ASSERT_EQ(printed.size(), 1) << run.lines().join('\n').toStdString();
    ASSERT_FALSE(printed[0].isEmpty());
    EXPECT_EQ(printed[0].last(), QStringLiteral("Profile subStream is fixed and cannot be deleted."));
    for (const vxtest::SimRequest& request : sim.requests())
        EXPECT_NE(request.op, "DeleteProfile");
    EXPECT_EQ(profileNames(printed[0].mid(0, printed[0].size() - 1)), QStringList({"mainStream", "subStream"}));
    EXPECT_TRUE(has(sim.state(), "\"token\": \"Profile_2\"")) << sim.state();

    // A token the tree does not hold is refused before any delete is sent.
    sim.clear_log();
    const vxtest::VxDevicesRun unknown = runTool(sim, media() + QStringList({"--profiles", "--delete", "Profile_99"}));
    EXPECT_EQ(unknown.status, 1);
    const QList<QStringList> unknownPrinted = trees(unknown.lines());
    ASSERT_EQ(unknownPrinted.size(), 1);
    EXPECT_EQ(unknownPrinted[0].last(), QStringLiteral("no profile Profile_99"));
    for (const vxtest::SimRequest& request : sim.requests())
        EXPECT_NE(request.op, "DeleteProfile");
}

TEST(VxDevicesProfilesArgs, CreateAndDeleteNeedProfiles)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    for (const QStringList& args : {QStringList({"--create", "x"}), QStringList({"--delete", "Profile_1"})}) {
        const vxtest::VxDevicesRun run = runTool(sim, args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--create and --delete need --profiles"))) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Media, VxDevicesProfiles, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int>& info) { return "Media" + std::to_string(info.param); });

} // namespace
