// vx-tile's printed lines never show the password of the address it plays; its
// --record and --media-info runs against the RTSP test server.
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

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

// Runs vx-tile without a display; its output, and the exit status in *status.
QString runTool(const QStringList& args, const vxtest::AppTestEnv& env, int* status)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", env.root());
    environment.insert("XDG_CONFIG_HOME", env.folder("tool-config"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VX_TILE_TOOL), args);
    if (!process.waitForFinished(120000))
        return QString();
    *status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(VxTile, RecordAndMediaInfo)
{
    vxtest::AppTestEnv env;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    const QString url = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    const QString folder = env.root() + "/records";
    int status = -1;
    QString out = runTool({url, "-u", "admin", "-p", "admin", "--record", folder, "-s", "3"}, env, &status);
    EXPECT_EQ(status, 0) << out.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(lines.contains("record 2: Recording")) << out.toStdString();
    const QStringList files = QDir(folder).entryList({"cam-*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("file: " + folder + "/" + files[0])) << out.toStdString();

    out = runTool({url, "-u", "admin", "-p", "admin", "--media-info"}, env, &status);
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("video: H264 320 x 240 10")) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("audio: N/A")) << out.toStdString();
    EXPECT_TRUE(out.split('\n').contains("url: " + url)) << out.toStdString();

    // Nothing recorded: the status and exit 1.
    const QString blocked = env.root() + "/file-not-folder";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    out = runTool({url, "-u", "admin", "-p", "admin", "--record", blocked + "/sub", "-s", "2"}, env, &status);
    EXPECT_EQ(status, 1) << out.toStdString();
}
