// vx-tile's printed lines never show the password of the address it plays; its
// --record, --media-info and --face-snapshot runs against the RTSP test server.
#include "tests/app/app_test_env.h"
#include "tests/analytics/yolox_package.h"
#include "tests/common/peer_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(VxTile, PrintedCandidatesMaskThePassword)
{
    vxtest::AppTestEnv env;
    // Nothing listens on port 9: the candidates are printed before any stream opens.
    const struct {
        QStringList args;
        const char* candidate;
    } rows[] = {
        {{"rtsp://admin:S3cretPw@127.0.0.1:9/live", "--mode", "1", "-s", "1"},
            "candidate: rtsp://admin:***@127.0.0.1:9/live"},
        {{"rtsp://127.0.0.1:9/live", "-u", "admin", "-p", "S3cretPw", "--mode", "1", "-s", "1"},
            "candidate: rtsp://127.0.0.1:9/live"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VX_TILE_TOOL), row.args);
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(out.split('\n').contains(QString::fromUtf8(row.candidate))) << out.toStdString();
        EXPECT_FALSE(out.contains("S3cretPw")) << out.toStdString();
        EXPECT_FALSE(err.contains("S3cretPw")) << err.toStdString();
    }
}

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
};

// Runs vx-tile without a display (with env's home and settings when given).
ToolRun runTile(const QStringList& args, const vxtest::AppTestEnv* env = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    if (env != nullptr) {
        environment.insert("HOME", env->root());
        environment.insert("XDG_CONFIG_HOME", env->folder("tool-config"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VX_TILE_TOOL), args);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

// The wall's layout file written by one run (without the password) and shown by the
// next with the window's reader and the password given on the command line; a
// hostile file refused with the window's text; a failed write said so.
TEST(VxTile, LayoutFileWrittenShownAndRefused)
{
    vxtest::AppTestEnv env;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "S3cretPw"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/Profile_1").arg(server.port());
    const QString file = dir.filePath(QStringLiteral("wall.xml"));
    ToolRun saved = runTile({"--layout", "4", url, "-u", "admin", "-p", "S3cretPw", "-s", "3", "--save-layout", file});
    EXPECT_EQ(saved.exitCode, 0) << saved.out.toStdString();
    EXPECT_TRUE(saved.out.contains(QStringLiteral("saved ") + file)) << saved.out.toStdString();
    {
        // The user name stays, the password does not: -p gives it back.
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.contains("acct=\"admin\"")) << bytes.constData();
        EXPECT_FALSE(bytes.contains("S3cretPw")) << bytes.constData();
    }

    const QString png = dir.filePath(QStringLiteral("wall.png"));
    ToolRun shown = runTile({"--layout-file", file, "-p", "S3cretPw", "-s", "8", "-o", png});
    const QStringList lines = shown.out.split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("grid: 2 x 2, 4 zone(s)"))) << shown.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("0 0 0 0 ") + url)) << shown.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1 1 1 1 "))) << shown.out.toStdString();
    EXPECT_FALSE(shown.out.contains(QStringLiteral("S3cretPw")));
    EXPECT_TRUE(lines.contains(QStringLiteral("live: yes"))) << shown.out.toStdString();
    EXPECT_TRUE(QFileInfo(png).size() > 0);

    const QString hostile = dir.filePath(QStringLiteral("hostile.xml"));
    {
        QFile out(hostile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<Layout rows=\"1\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" "
                  "url=\"file:///etc/passwd\"/></Layout>");
    }
    ToolRun refused = runTile({"--layout-file", hostile, "-s", "1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out.trimmed(), QStringLiteral("Invalid file format!"));

    ToolRun failed = runTile({"--layout", "1", "-s", "1", "--save-layout", dir.filePath(QStringLiteral("no/folder.xml"))});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.split('\n').contains(QStringLiteral("Save layout file failed!"))) << failed.out.toStdString();
}

TEST(VxTile, RecordAndMediaInfo)
{
    vxtest::AppTestEnv env;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    const QString url = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    const QString folder = env.root() + "/records";
    ToolRun run = runTile({url, "-u", "admin", "-p", "admin", "--record", folder, "-s", "3"}, &env);
    QString out = run.out;
    EXPECT_EQ(run.exitCode, 0) << out.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(lines.contains("record 2: Recording")) << out.toStdString();
    const QStringList files = QDir(folder).entryList({"cam-*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("file: " + folder + "/" + files[0])) << out.toStdString();

    run = runTile({url, "-u", "admin", "-p", "admin", "--media-info"}, &env);
    out = run.out;
    EXPECT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("video: H264 320 x 240 10")) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("audio: N/A")) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("url: " + url)) << out.toStdString();

    // Nothing recorded: the status and exit 1.
    const QString blocked = env.root() + "/file-not-folder";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    run = runTile({url, "-u", "admin", "-p", "admin", "--record", blocked + "/sub", "-s", "2"}, &env);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
}

// --decoded-log: the wall's decoded pictures as "decoded=N" lines that never go
// back, the last above 0 once the wall played; a file that cannot be written is
// refused before anything plays.
TEST(VxTile, DecodedLogCountsTheWallsPictures)
{
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(server.port());
    const QString log = dir.filePath(QStringLiteral("decoded.log"));
    ToolRun played = runTile({"--layout", "4", url, url, "-s", "4", "--decoded-log", log});
    EXPECT_EQ(played.exitCode, 0) << played.out.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = file.readAll().split('\n');
    long long previous = -1;
    int counts = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.startsWith("decoded=")) << line.constData();
        bool ok = false;
        const long long n = line.mid(8).toLongLong(&ok);
        ASSERT_TRUE(ok) << line.constData();
        EXPECT_GE(n, previous) << "the count went back";
        previous = n;
        counts++;
    }
    EXPECT_GT(counts, 1);
    EXPECT_GT(previous, 0);

    ToolRun refused = runTile({"--layout", "1", url, "-s", "1", "--decoded-log", dir.filePath(QStringLiteral("no/d.log"))});
    EXPECT_EQ(refused.exitCode, 1);
}

// --face-snapshot: a face package whose head marks one face gives "masked faces: 1"
// and the picture; a package of two classes gives the box's text, exit 1 and no file.
TEST(VxTile, FaceSnapshot)
{
    vxtest::AppTestEnv env;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    const QString url = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    const auto package = [&](const QString& name, int classes) {
        const QString folder = env.folder(name);
        const int columns = classes + 5;
        // 64 x 64 input: 84 anchors; one face of 16 x 16 at the stride-8 cell (3, 3).
        std::vector<float> head(size_t(84) * size_t(columns), 0.0F);
        const float row[] = {0.5F, 0.5F, std::log(2.0F), std::log(2.0F), 0.9F, 1.0F};
        std::copy(std::begin(row), std::end(row), head.begin() + 27 * columns);
        yoloxtest::writeTablePackage(folder.toStdString(), "face", 84, columns, head);
        yoloxtest::writeFile((folder + "/model.json").toStdString(),
                             "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"face-redaction\","
                             "\"param\":\"face.param\",\"weights\":\"face.bin\",\"input_blob\":\"images\","
                             "\"output_blob\":\"output\",\"input_width\":64,\"input_height\":64,\"classes\":" +
                                 std::to_string(classes) + "}");
        return folder + "/model.json";
    };
    const QString png = env.root() + "/face.png";
    ToolRun run = runTile({url, "--face-snapshot", package("face", 1), "-o", png, "-s", "20"}, &env);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.split('\n').contains("masked faces: 1")) << run.out.toStdString();
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull()) << run.out.toStdString();
    EXPECT_EQ(picture.size(), QSize(320, 240));
    // The 320 x 240 frame fits the input as 64 x 48: the face is 100..180 across and
    // 100..180 down, widened to 80..200 and 76..204.
    EXPECT_EQ(picture.pixel(80, 76) & 0xFFFFFF, 0U);
    EXPECT_EQ(picture.pixel(199, 203) & 0xFFFFFF, 0U);

    const QString refused = env.root() + "/refused.png";
    run = runTile({url, "--face-snapshot", package("face2", 2), "-o", refused, "-s", "20"}, &env);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.split('\n').contains("The chosen package detects 2 classes; a face model detects one."))
        << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
}
