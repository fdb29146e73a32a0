// Certificate pins across restarts: vx-tile plays an RTSPS camera and quits; the
// camera comes back with another certificate; vx-tile started again, and the
// client's own tile after its start-up step, refuse it with the operator's text
// and decode nothing. Both keep their pins in the client's data folder.
#include "ui/tile/video_widget.h"

#include "ui/tile/video_sub_widget.h"

#include "app/app_state.h"
#include "app/device_data.h"
#include "app/live_diagnostics.h"
#include "base/tls_client.h"
#include "media/player/rtsp_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"
#include "tests/ui/players_drain.h"
#include "ui/main/app_startup.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

const QString kChangedText = QStringLiteral("The camera's certificate changed since it was first trusted");

bool startCamera(PeerProcess& server, const TestCert& cert, int port)
{
    std::vector<std::string> args = {"--auth", "digest", "--user", "admin", "--password", "admin", "--tls-cert",
        cert.cert_path, "--tls-key", cert.key_path};
    if (port > 0) {
        args.push_back("--port");
        args.push_back(std::to_string(port));
    }
    return server.start("rtsp_server.py", args);
}

// vx-tile as a separate process, as an operator restarts it; its environment
// (and so its data folder) is the test's.
ChildRun runTile(const std::string& url, int seconds)
{
    return run_child({VX_TILE_TOOL, url, "-u", "admin", "-p", "admin", "-s", std::to_string(seconds)},
        (seconds + 60) * 1000);
}

bool hasLine(const std::string& out, const std::string& line)
{
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

using vxtest::drainPlayers;

} // namespace

TEST(TilePinRestart, ChangedCertificateIsRefusedAfterARestart)
{
    AppTestEnv env;
    TempDir certs;
    TestCert first, second;
    ASSERT_TRUE(make_test_cert(certs.path(), "first", "camera", "IP:127.0.0.1", &first));
    ASSERT_TRUE(make_test_cert(certs.path(), "second", "camera", "IP:127.0.0.1", &second));
    const std::string pinFile = QDir(appDataRootQt()).filePath(QString::fromLatin1(TLS_PIN_FILE_NAME)).toStdString();

    PeerProcess camera;
    ASSERT_TRUE(startCamera(camera, first, 0));
    const int port = camera.port();
    const std::string url = "rtsps://127.0.0.1:" + std::to_string(port) + "/Profile_2";

    ChildRun played = runTile(url, 40);
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_TRUE(hasLine(played.out, "picture: 320x180")) << played.out;
    const std::string pins = read_file(pinFile);
    EXPECT_NE(pins.find("127.0.0.1 " + std::to_string(port) + " " + openssl_fingerprint_sha256(first.cert_path)),
        std::string::npos) << pins;

    camera.stop();
    ASSERT_TRUE(startCamera(camera, second, port));
    ChildRun refused = runTile(url, 8);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_TRUE(hasLine(refused.out, "tip: " + kChangedText.toStdString())) << refused.out;
    EXPECT_TRUE(hasLine(refused.out, "picture: none")) << refused.out;
    EXPECT_EQ(refused.out.find("state 3 "), std::string::npos) << refused.out; // never live
    EXPECT_EQ(read_file(pinFile), pins); // the first certificate stays pinned

    // The client itself, started as main starts it: the pins of the folder hold.
    tls_set_pin_folder(nullptr);
    EXPECT_EQ(useApplicationTlsPins(), appDataRootQt());
    {
        DeviceData store;
        g_pDevData = &store;
        VideoWidget tile;
        tile.resize(642, 362);
        tile.show();
        const QString address = QString::fromStdString(url);
        OnvifLiveStream stream;
        stream.uri = address;
        tile.setMediaInfo({.address = address, .account = "admin", .password = "admin", .host = "127.0.0.1",
            .port = port, .stream = stream});
        EXPECT_TRUE(QTest::qWaitFor([&] { return tile.surface()->tips() == kChangedText; }, 20000))
            << tile.surface()->tips().toStdString();
        EXPECT_EQ(tile.diagnosis().state, LiveDiagnostics::StateCouldNotPlay);
        EXPECT_FALSE(tile.reconnectPending());
        EXPECT_TRUE(tile.surface()->frameImage().isNull());
        tile.closeVideo();
        drainPlayers();
        g_pDevData = nullptr;
    }
    tls_set_pin_folder(nullptr);
}
