// vx-tile URL --count against the RTSP server playing generated footage of walkers:
// the contrast preview on the footage's line and zone gives the footage's truth in its
// last overlay line and in the CSV's lane row, exports while counting goes on, the
// model path's options and texts, a broken package, and the argument errors.
#include "tests/analytics/yolox_package.h"
#include "tests/app/app_test_env.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace vxtest;


namespace {

// The footage of the tests, made once: 12 s of walkers, the first frame empty, with
// the expected counts of its centre line and right zone. Small, so that encoding,
// decoding, painting and analysing it leave a loaded machine room to analyse every
// frame the tile hands over.
struct Footage {
    QString video;
    QJsonObject truth;
    int lineIn = 0;
    int lineOut = 0;
    int zoneEntry = 0;
    int zoneExit = 0;
};

const Footage& footage()
{
    static TempDir folder;
    static Footage made = [] {
        Footage f;
        const QString video = QString::fromStdString(folder.file("walkers.mp4"));
        const ChildRun run = run_child({"/usr/bin/python3", source_dir() + "/tests/peers/footage/make_footage.py",
                                           video.toStdString(), "--size", "320x180", "--seconds", "12"},
            120000);
        QFile truth(video + ".truth.json");
        if (run.status != 0 || !truth.open(QIODevice::ReadOnly))
            return f;
        f.video = video;
        f.truth = QJsonDocument::fromJson(truth.readAll()).object();
        const QJsonObject centre = f.truth["lines"].toObject()["centre"].toObject();
        const QJsonObject right = f.truth["zones"].toObject()["right"].toObject();
        f.lineIn = centre["in"].toInt();
        f.lineOut = centre["out"].toInt();
        f.zoneEntry = right["entry"].toInt();
        f.zoneExit = right["exit"].toInt();
        return f;
    }();
    return made;
}

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
    // The "overlay: " lines, in order, without the prefix.
    QStringList overlays() const
    {
        QStringList texts;
        for (const QString& line : out.split('\n'))
            if (line.startsWith("overlay: "))
                texts << line.mid(9);
        return texts;
    }
    std::string firstOverlay() const { return overlays().value(0).toStdString(); }
    std::string lastOverlay() const
    {
        const QStringList texts = overlays();
        return texts.isEmpty() ? std::string() : texts.last().toStdString();
    }
    // The last overlay that showed counts: on a loaded machine the analysis may fall
    // behind the live picture at the end, and the overlay then says it paused.
    std::string lastCounts() const
    {
        QStringList texts = overlays();
        texts.removeAll(QStringLiteral("Counting paused: no analyzed video"));
        return texts.isEmpty() ? std::string() : texts.last().toStdString();
    }
    bool printed(const QString& line) const { return out.split('\n').contains(line); }
};

// Runs vx-tile without a display, with env's home and settings.
ToolRun runTile(const QStringList& args, const AppTestEnv& env)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", env.root());
    environment.insert("XDG_CONFIG_HOME", env.folder("tool-config"));
    environment.insert("XDG_DATA_HOME", env.folder("tool-data"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VX_TILE_TOOL), args);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// The footage on a fresh server (each session plays it from its first frame).
struct FootageServer {
    PeerProcess server;
    bool start()
    {
        return !footage().video.isEmpty()
            && server.start("rtsp_server.py", {"--footage", footage().video.toStdString()});
    }
    QString url() const { return QString("rtsp://127.0.0.1:%1/footage").arg(server.port()); }
};

// The CSV's rows by their first field ("lane" -> its fields).
QMap<QString, QStringList> csvRows(const QString& path)
{
    QMap<QString, QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QString& row : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList fields = row.split(',');
        if (!rows.contains(fields[0]))
            rows.insert(fields[0], fields);
    }
    return rows;
}

// The IN and OUT of the CSV's lane row, as "IN,OUT".
std::string laneCounts(const QMap<QString, QStringList>& rows)
{
    const QStringList lane = rows.value("lane");
    return lane.size() >= 4 ? (lane[2] + ',' + lane[3]).toStdString() : std::string();
}

std::string counts(int in, int out)
{
    return std::to_string(in) + ',' + std::to_string(out);
}

// Whether the pixels of the column x from top to bottom all have the colour of the
// tile's counting marks.
bool columnIsMarked(const QImage& image, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y) {
        if (image.pixelColor(x, y) != QColor(53, 225, 170))
            return false;
    }
    return true;
}

// A package of a 64 x 64 input whose head is a table: rows of zeros (84 for a head
// the decoder takes, fewer for a broken one) of 6 classes, 0, 2 and 5 named.
QString writePackage(const QString& dir, int rows)
{
    const int columns = 11; // box, objectness and 6 classes
    yoloxtest::writeTablePackage(dir.toStdString(), "yolox", rows, columns,
        std::vector<float>(size_t(rows) * size_t(columns), 0.0F));
    yoloxtest::writeFile((dir + "/model.json").toStdString(),
        "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"counting\",\"param\":\"yolox.param\","
        "\"weights\":\"yolox.bin\",\"input_blob\":\"images\",\"output_blob\":\"output\",\"input_width\":64,"
        "\"input_height\":64,\"classes\":6,\"class_ids\":[0],\"person_class_id\":0,\"detection_fps\":10,"
        "\"counting_classes\":[{\"id\":0,\"label\":\"Person\"},{\"id\":2,\"label\":\"Bicycle\"},"
        "{\"id\":5,\"label\":\"Forklift\",\"preview\":true}]}");
    return dir + "/model.json";
}

} // namespace

// The contrast preview on the footage's centre line: the last overlay line is the
// footage's truth, and so is the final CSV's lane row; the exports while counting
// goes on are numbered files whose counts never exceed the final ones; the grab shows
// the line.
TEST(VxTileCounting, ContrastLineCountsTheFootageAndExportsWhileCounting)
{
    AppTestEnv env;
    FootageServer server;
    ASSERT_TRUE(server.start());
    ASSERT_GT(footage().lineIn + footage().lineOut, 0);
    const QString csv = env.root() + "/counts.csv";
    const QString png = env.root() + "/tile.png";
    // 11 s of analysed video: all of the footage's walkers, and none of its next loop.
    const ToolRun run = runTile({server.url(), "--count", "line:0.5,0.05,0.5,0.95", "--contrast", "-s", "11", "--csv",
                                    csv, "--export-every", "3", "-o", png},
        env);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const std::string truth = QString("IN %1  ·  OUT %2").arg(footage().lineIn).arg(footage().lineOut).toStdString();
    EXPECT_EQ(run.lastCounts(), truth) << run.out.toStdString();
    EXPECT_EQ(run.firstOverlay(), "Waiting for reference…") << run.out.toStdString();
    EXPECT_TRUE(run.printed("csv: " + csv)) << run.out.toStdString();
    const auto rows = csvRows(csv);
    EXPECT_EQ(laneCounts(rows), counts(footage().lineIn, footage().lineOut));
    EXPECT_EQ(rows.value("lane").value(1).toStdString(), "\"Live channel\"");

    // FILE.1 and FILE.2 were written while counting went on: each printed before the
    // final one, each an earlier end of the same run with no more counted than at the end.
    const int finalEnd = rows.value("run").value(5).toInt();
    int previousEnd = -1;
    for (const QString& numbered : {csv + ".1", csv + ".2"}) {
        SCOPED_TRACE(numbered.toStdString());
        const int printedAt = run.out.indexOf("csv: " + numbered + "\n");
        ASSERT_GE(printedAt, 0) << run.out.toStdString();
        EXPECT_LT(printedAt, run.out.indexOf("csv: " + csv + "\n"));
        const auto early = csvRows(numbered);
        const QStringList lane = early.value("lane");
        ASSERT_EQ(lane.size(), 7);
        EXPECT_LE(lane[2].toInt(), footage().lineIn);
        EXPECT_LE(lane[3].toInt(), footage().lineOut);
        const int end = early.value("run").value(5).toInt();
        EXPECT_GT(end, previousEnd);
        EXPECT_LT(end, finalEnd);
        previousEnd = end;
    }

    // The grab: the line down the middle of the picture in the marks' colour.
    const QImage grab(png);
    ASSERT_FALSE(grab.isNull()) << run.out.toStdString();
    EXPECT_TRUE(run.printed("wrote " + png));
    // (Above and below its middle, where the direction arrow joins it.)
    bool line = false;
    for (int x = grab.width() / 2 - 3; x <= grab.width() / 2 + 3 && !line; ++x)
        line = columnIsMarked(grab, x, grab.height() / 10, grab.height() / 3)
            && columnIsMarked(grab, x, grab.height() * 2 / 3, grab.height() * 3 / 4);
    EXPECT_TRUE(line);
}

// The contrast preview in the footage's right zone counts its entries and exits.
TEST(VxTileCounting, ContrastZoneCountsTheFootage)
{
    AppTestEnv env;
    FootageServer server;
    ASSERT_TRUE(server.start());
    ASSERT_GT(footage().zoneEntry, 0);
    const QString csv = env.root() + "/zone.csv";
    const ToolRun run =
        runTile({server.url(), "--count", "zone:0.56,0.08,0.8,0.94", "--contrast", "-s", "11", "--csv", csv}, env);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.lastCounts(),
        QString("IN %1  ·  OUT %2  ·  INSIDE 0").arg(footage().zoneEntry).arg(footage().zoneExit).toStdString())
        << run.out.toStdString();
    EXPECT_EQ(laneCounts(csvRows(csv)), counts(footage().zoneEntry, footage().zoneExit));
}

// The model path: the options dialog answered as the command line asks, seen in the
// overlay's text and the CSV's rows; a class the package does not offer is refused.
TEST(VxTileCounting, ModelOptionsReachTheTile)
{
    AppTestEnv env;
    FootageServer server;
    ASSERT_TRUE(server.start());
    const QString model = writePackage(env.folder("package"), 84);
    struct Case {
        QStringList args;
        std::string overlay;
        std::string mode;
        std::string objectClass;
        std::string fps;
    };
    const std::vector<Case> cases = {
        {{"--count", "line:0.5,0.05,0.5,0.95"}, "AI · IN 0  ·  OUT 0 · Person", "line", "Person", "10"},
        {{"--count", "line:0.1,0.5,0.9,0.5", "--mode", "conveyor", "--fps", "15"},
            "AI · Forward 0  ·  Reverse 0 · Person", "conveyor", "Person", "15"},
        {{"--count", "zone:0.2,0.2,0.8,0.8", "--limit", "3", "--class", "2"},
            "AI · INSIDE 0 / 3  ·  IN 0  ·  OUT 0 · Bicycle", "zone", "Bicycle", "10"},
        {{"--count", "line:0.5,0.05,0.5,0.95", "--class", "5"}, "AI · IN 0  ·  OUT 0 · Forklift (preview)", "line",
            "Forklift", "10"},
        {{"--count", "line:0.5,0.05,0.5,0.95", "--class", "0"}, "AI · IN 0  ·  OUT 0 · Person", "line", "Person",
            "10"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const QString csv = env.root() + "/model.csv";
        QFile::remove(csv);
        const ToolRun run = runTile(QStringList {server.url(), "--model", model, "-s", "2", "--csv", csv} + k.args, env);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.firstOverlay(), "Loading AI model…") << run.out.toStdString();
        EXPECT_EQ(run.lastCounts(), k.overlay) << run.out.toStdString();
        const auto rows = csvRows(csv);
        EXPECT_EQ(rows.value("mode").value(1).toStdString(), "\"" + k.mode + "\"");
        EXPECT_EQ(rows.value("object_class").value(1).toStdString(), "\"" + k.objectClass + "\"");
        EXPECT_EQ(rows.value("analysis_fps_limit").value(1).toStdString(), "\"" + k.fps + "\"");
    }

    const ToolRun refused =
        runTile({server.url(), "--model", model, "--count", "line:0.5,0.05,0.5,0.95", "--class", "7", "-s", "2"}, env);
    EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains("the package does not count class 7")) << refused.err.toStdString();
    EXPECT_TRUE(refused.overlays().isEmpty()) << refused.out.toStdString();
}

// A package whose graph gives a head of the wrong size stops counting by itself:
// exit 1 with the overlay's failure text.
TEST(VxTileCounting, BrokenModelStopsCounting)
{
    AppTestEnv env;
    FootageServer server;
    ASSERT_TRUE(server.start());
    const QString model = writePackage(env.folder("broken"), 1);
    const ToolRun run = runTile({server.url(), "--count", "line:0.5,0.05,0.5,0.95", "--model", model, "-s", "20"}, env);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_EQ(run.lastOverlay(), "AI counting stopped: The model did not produce the expected raw FP32 YOLOX head.")
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("IN 0")) << run.out.toStdString();
}

// Bad arguments: the reason and the usage, exit 2, before anything plays.
TEST(VxTileCounting, ArgumentErrors)
{
    AppTestEnv env;
    const QString url = "rtsp://127.0.0.1:9/footage";
    const QString line = "line:0.5,0.05,0.5,0.95";
    const struct {
        QStringList args;
        const char* reason;
    } rows[] = {
        {{url, "--count", "line:0.5,0.05,0.5", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:0.5,0.05,0.5,0.95,0.1", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:0.5,a,0.5,0.95", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:0.5,0.05,0.5,1.5", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:-0.1,0.05,0.5,0.95", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:nan,0.05,0.5,0.95", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line: 0.5,0.05,0.5,0.95", "--contrast"}, "four numbers from 0 to 1"},
        {{url, "--count", "line:0.5,0.5,0.51,0.5", "--contrast"}, "at least 0.025 apart"},
        {{url, "--count", "zone:0.8,0.1,0.5,0.9", "--contrast"}, "L < R and T < B"},
        {{url, "--count", "zone:0.1,0.1,0.15,0.9", "--contrast"}, "L < R and T < B"},
        {{url, "--count", "circle:0.5,0.5,0.1,0.1", "--contrast"}, "line:X1,Y1,X2,Y2 or zone:L,T,R,B"},
        {{url, "--count"}, "--count needs a value"},
        {{url, "--contrast", "--count", line, "--count", line}, "--count is given twice"},
        {{url, "--count", line}, "either --contrast or --model"},
        {{url, "--count", line, "--contrast", "--model", "/m/model.json"}, "either --contrast or --model"},
        {{url, "--count", line, "--contrast", "--fps", "10"}, "choose what a model counts"},
        {{url, "--count", line, "--contrast", "--class", "0"}, "choose what a model counts"},
        {{url, "--count", line, "--model", "/m/model.json", "--mode", "zone"}, "--mode zone counts in a zone"},
        {{url, "--count", "zone:0.1,0.1,0.5,0.5", "--model", "/m/model.json", "--mode", "conveyor"},
            "--mode zone counts in a zone"},
        {{url, "--count", line, "--model", "/m/model.json", "--mode", "diagonal"}, "line, zone or conveyor"},
        {{url, "--count", line, "--model", "/m/model.json", "--limit", "3"}, "occupancy alert of a zone"},
        {{url, "--count", line, "--model", "/m/model.json", "--fps", "0"}, "--fps takes a whole number from 1 to 30"},
        {{url, "--count", line, "--model", "/m/model.json", "--fps", "31"}, "--fps takes a whole number from 1 to 30"},
        {{url, "--count", line, "--model", "/m/model.json", "--fps", "10x"}, "--fps takes a whole number"},
        {{url, "--count", line, "--model", "/m/model.json", "--class", "-1"}, "--class takes a whole number"},
        {{url, "--count", line, "--contrast", "-s", "0"}, "-s takes a whole number from 1"},
        {{url, "--count", line, "--contrast", "--export-every", "5"}, "--export-every needs --csv FILE"},
        {{url, "--count", line, "--contrast", "--csv", ""}, "empty value: --csv"},
        {{url, "--count", line, "--contrast", "--hover", "1"}, "unknown option or empty value: --hover"},
        {{"--count", line, "--contrast"}, ""}, // no address: the tool's own usage
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const ToolRun run = runTile(row.args, env);
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("usage: vx-tile")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}
