// vx-tile --camera ... --controls against the camera simulator and the RTSP test
// server: what the panel offers, what each press sent (the simulator's /sim/state)
// and what the camera answered, and the exits when nothing opens.
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The default exitCode of -1 marks a tool that did not start or did not finish in time; the tests
// expect 0, 1 or 2.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTile(const QStringList& args, const vxtest::AppTestEnv& env)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // HOME and the configuration folder both point into the test's own directory, so the tool
    // neither reads nor changes the settings of the user who runs the tests.
    environment.insert("HOME", env.root());
    environment.insert("XDG_CONFIG_HOME", env.folder("tool-config"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VX_TILE_TOOL), args);
    // Also false when the program could not be started. On a timeout, the QProcess destructor
    // kills the tool as the function returns.
    if (!process.waitForFinished(180000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// The commands the camera got, one "op" (with its mode or element) per entry.
QStringList movesOf(const vxtest::CameraSim& sim)
{
    QStringList out;
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(sim.state())).object();
    // A missing key or unreadable JSON turns into an empty object or array at each step of this
    // chain, so the result is then an empty list and not an error.
    for (const QJsonValue& v : state.value("ptz").toObject().value("moves").toArray()) {
        const QJsonObject m = v.toObject();
        QString line = m.value("op").toString();
        // An entry with op ContinuousMove and Velocity pan -0.5, tilt 0 becomes "ContinuousMove
        // pan -0.5 tilt 0". With zoom alone the pan part is left out, and an entry without
        // Velocity, such as Stop, stays the bare op.
        if (m.contains("Velocity")) {
            const QJsonObject vel = m.value("Velocity").toObject();
            if (vel.contains("pan"))
                line += QString(" pan %1 tilt %2").arg(vel.value("pan").toDouble()).arg(vel.value("tilt").toDouble());
            if (vel.contains("zoom"))
                line += QString(" zoom %1").arg(vel.value("zoom").toDouble());
        }
        out << line;
    }
    return out;
}

} // namespace

TEST(VxTileControls, PanelOfferedPressesAndRefusals)
{
    vxtest::AppTestEnv env;
    vxtest::PeerProcess server;
    // The tile plays with the camera's login: the stream asks for the same one.
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "S3cretPw"}));
    // The stream server has to be running first, because its port goes into the address. {profile}
    // is passed on literally as part of the simulator's --rtsp-url.
    const std::string rtsp = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}";
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest", "admin", "S3cretPw", {"--rtsp-url", rtsp, "--presets", "Entrance,Parking"}));
    const QString camera = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath("controls.png");

    // The two expectations differ in strictness: lines must each be found somewhere in the output,
    // while moves must match the camera's whole list, in order and number.
    struct Row {
        const char* name;
        std::string control; // posted to the simulator first
        QStringList args;
        int exitCode;
        QStringList lines;  // expected among the printed lines
        QStringList moves;  // what the camera got, in order
    };
    // Expected in full in the first row only; the other rows check just the line that their own
    // case is about.
    const QStringList offer = {"ptz: absolute relative continuous", "zoom: yes", "presets: Entrance, Parking",
        "focus: absolute relative continuous"};
    // The rows share one simulator, so a row that depends on refusals posts its own list, and an
    // empty one lifts those of the row before. A refused command does not show up in the moves:
    // with Stop refused, "up:100" leaves just "ContinuousMove pan 0 tilt 0.5", and a refused
    // GotoPreset leaves nothing.
    const std::vector<Row> rows = {
        {"every control and a preset", R"({"refuse": []})",
            {"--press", "left:300", "--press", "zoomout:100", "--press", "focus:100", "--goto-preset", "Parking", "-o",
                png},
            0,
            offer + QStringList{"press left: move ok, stop ok", "press zoomout: move ok, stop ok",
                        "press focus: move ok, stop ok", "goto Parking: ok", "wrote " + png},
            {"ContinuousMove pan -0.5 tilt 0", "Stop", "ContinuousMove zoom -0.5", "Stop", "FocusMove", "FocusStop",
                "GotoPreset"}},
        {"a refused Stop", R"({"refuse": [["Stop", "Profile_1"]]})", {"--press", "up:100"}, 1,
            {"press up: move ok, stop failed: "}, {"ContinuousMove pan 0 tilt 0.5"}},
        {"a refused preset", R"({"refuse": [["GotoPreset", "Profile_1"]]})", {"--goto-preset", "Parking"}, 1,
            {"goto Parking: Could not move to the preset. Reason: "}, {}},
        {"an unknown preset", R"({"refuse": []})", {"--goto-preset", "Nowhere"}, 1,
            {"goto Nowhere: no such preset"}, {}},
        {"a channel the camera lacks", "", {"--channel", "2"}, 1, {"the camera has no channel 2"}, {}},
        // The press waits for the answers the camera gives late; the Stop follows the move.
        {"a camera slow to answer", R"({"refuse": [], "fault_ops": {"ContinuousMove": "slow:1500"}})",
            {"--press", "right:100"}, 0, {"press right: move ok, stop ok"}, {"ContinuousMove pan 0.5 tilt 0", "Stop"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty control posts nothing, so that row runs with the simulator as the previous one
        // left it.
        if (!row.control.empty()) {
            ASSERT_TRUE(sim.control(row.control));
        }
        // Without this, the list read at the end of the row would still hold the commands of
        // earlier rows.
        ASSERT_TRUE(sim.control(R"({"clear_moves": true})"));
        const QStringList login = {"--camera", camera, "-u", "admin", "-p", "S3cretPw", "--controls"};
        const ToolRun run = runTile(login + row.args, env);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out.toStdString() << run.err.toStdString();
        const QStringList printed = run.out.split('\n');
        for (const QString& line : row.lines) {
            // A line ending in ": " is followed by the camera's reason.
            const bool found = std::any_of(printed.begin(), printed.end(), [&](const QString& p) {
                // For example, "press up: move ok, stop failed: " accepts that text followed by
                // whatever reason is printed. Expected lines without the trailing ": " have to
                // match completely.
                return p == line || (line.endsWith(": ") && p.startsWith(line) && p.size() > line.size());
            });
            EXPECT_TRUE(found) << line.toStdString() << "\n" << run.out.toStdString();
        }
        // The password must not appear in either output, and the rows that end in an error are
        // held to this as well.
        EXPECT_FALSE(run.out.contains("S3cretPw"));
        EXPECT_FALSE(run.err.contains("S3cretPw"));
        // Joined into one string, so that a mismatch prints both sequences readably. An empty list
        // joins to an empty string, which is how a row states that the camera got no command.
        EXPECT_EQ(movesOf(sim).join(" | ").toStdString(), row.moves.join(" | ").toStdString()) << run.out.toStdString();
    }
    // Only the first row passes -o. size() is 0 for a file that does not exist, so a picture that
    // was never written fails here too.
    EXPECT_GT(QFileInfo(png).size(), 0);

    // A camera without PTZ and imaging: nothing opens, the tile's words say so.
    vxtest::CameraSim bare;
    // A second simulator on its own port, because the services are chosen at start. It hands out
    // the same stream address, so only the controls are lacking.
    ASSERT_TRUE(bare.start("digest", "admin", "S3cretPw", {"--rtsp-url", rtsp, "--without", "ptz,imaging"}));
    const ToolRun run = runTile({"--camera", QStringLiteral("127.0.0.1:%1").arg(bare.port()), "-u", "admin", "-p",
                                    "S3cretPw", "--controls", "--press", "left:100"},
        env);
    EXPECT_EQ(run.exitCode, 1);
    // Apart from surrounding white space this sentence is the entire output: the press that was
    // asked for prints no line of its own.
    EXPECT_EQ(run.out.trimmed(), "No PTZ or focus controls are available for this channel.") << run.out.toStdString();
}

// Malformed options are refused before anything starts (exit 2, usage).
TEST(VxTileControls, MalformedOptions)
{
    vxtest::AppTestEnv env;
    // No simulator is started in this test, so the refusal has to come from the options alone.
    // Among the cases are an address without a port, port 0, an unknown press name, a press
    // without a duration or with a duration of 0, and channel 0.
    const QStringList rows[] = {
        {"--camera", "127.0.0.1", "--controls"},
        {"--camera", "127.0.0.1:0", "--controls"},
        {"--camera", "127.0.0.1:9", "-u", "admin"},
        {"--camera", "127.0.0.1:9", "--controls", "--press", "sideways:100"},
        {"--camera", "127.0.0.1:9", "--controls", "--press", "left"},
        {"--camera", "127.0.0.1:9", "--controls", "--press", "left:0"},
        {"--camera", "127.0.0.1:9", "--controls", "--channel", "0"},
        {"--camera", "127.0.0.1:9", "--controls", "-p", QString(40, 'x')},
    };
    for (const QStringList& args : rows) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun run = runTile(args, env);
        EXPECT_EQ(run.exitCode, 2);
        // The usage text has to come first in the error output, with no other message ahead of it.
        EXPECT_TRUE(run.err.startsWith("usage: vx-tile")) << run.err.toStdString();
    }
}
