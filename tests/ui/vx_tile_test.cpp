// vx-tile's printed lines never show the password of the address it plays.
#include "tests/app/app_test_env.h"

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
