// The status bar follows the store and the wall as they change: the counters and the
// pill are right on the event-loop turn after a change (the periodic tick is stopped
// here), a camera that wants a login is worded as such, playing tiles are counted
// with live RX and FPS figures, and a Discover click says how many cameras answered.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "tests/app/sim_device.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/main/status_bar.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

using vxtest::processUntil;

// Drives a real main window and reads the labels of its status bar after devices, tiles or a
// discovery round change. The tests build the environment first, set any options and only then
// create the window; StatusLabels then finds the labels and stops the status timer. A change goes
// in through the device list, the store or a tile, and a turn of the event loop lets the queued
// refresh run before the texts are compared. The test that writes device fields directly asks the
// window for the refresh itself.
class WindowStatusBar : public vxtest::SharedCameraSimSuite {};

// The labels of the status bar, with the periodic tick stopped so that only the
// window's reaction to a change can move them.
struct StatusLabels {
    QLabel* summary = nullptr;
    QLabel* pill = nullptr;
    QLabel* tiles = nullptr;
    QToolButton* rx = nullptr;
    QLabel* media = nullptr;

    // The pointers belong to the window, so this struct must not be used after the window is gone.
    // A missing label or timer gives false, and the tests assert on that before they read
    // anything.
    bool attach(OnvifClient& window)
    {
        summary = window.findChild<QLabel*>(QStringLiteral("labelDeviceSummary"));
        pill = window.findChild<QLabel*>(QStringLiteral("labelConnectionStatus"));
        tiles = window.findChild<QLabel*>(QStringLiteral("labelOperationalStatus"));
        rx = window.findChild<QToolButton*>(QStringLiteral("btnMediaRx"));
        media = window.findChild<QLabel*>(QStringLiteral("labelMediaStats"));
        auto* tick = window.findChild<QTimer*>(QStringLiteral("statusTimer"));
        if (tick == nullptr)
            return false;
        tick->stop();
        return summary && pill && tiles && rx && media;
    }
    QString state() const { return pill->property("statusState").toString(); }
};

// Zeroes the whole structure first, so the fields not set here stay empty. Host and path are
// fixed, so two answers differ only by endpoint and port.
DEVICE_BINFO probeAnswer(const char* endpoint, int port)
{
    DEVICE_BINFO answer {};
    snprintf(answer.EndpointReference, sizeof(answer.EndpointReference), "%s", endpoint);
    snprintf(answer.XAddr.host, sizeof(answer.XAddr.host), "%s", "127.0.0.1");
    snprintf(answer.XAddr.path, sizeof(answer.XAddr.path), "%s", "/onvif/device_service");
    answer.XAddr.port = port;
    return answer;
}

using vxtest::drainPlayers;

// Takes one camera through its life: 0 / 0 at the start, 1 / 1 after a ProbeMatch, 0 / 1 after a
// Bye, which keeps the row, and 0 / 0 again once it is removed.
TEST_F(WindowStatusBar, ACameraListedAfterStartIsCountedAtOnce)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // the answer's address is never contacted
    OnvifClient window;
    StatusLabels labels;
    ASSERT_TRUE(labels.attach(window));
    EXPECT_EQ(labels.summary->text(), QStringLiteral("0 / 0 reachable"));

    // The spy's wait() counts only signals that arrive while it waits, so the row has to be
    // inserted after onProbeRes() has returned; an insertion inside the call would end in a
    // timeout.
    QSignalSpy inserted(env.store.deviceModel, &QAbstractItemModel::rowsInserted);
    DEVICE_BINFO answer = probeAnswer("urn:uuid:listed", vxtest::freeLoopbackPort());
    window.deviceList()->onProbeRes(&answer, 0);
    ASSERT_TRUE(inserted.wait(10000));
    QCoreApplication::processEvents(); // the refresh the store's signal queued
    EXPECT_EQ(labels.summary->text(), QStringLiteral("1 / 1 reachable"));
    EXPECT_EQ(labels.pill->text(), QStringLiteral("All devices reachable \u2014 see the tiles for video status"));
    EXPECT_EQ(labels.state(), QStringLiteral("ok"));

    window.deviceList()->onProbeRes(&answer, 2); // Bye: the row goes offline
    QCoreApplication::processEvents();
    EXPECT_EQ(labels.summary->text(), QStringLiteral("0 / 1 reachable"));
    EXPECT_EQ(labels.pill->text(), QStringLiteral("No cameras are currently online"));
    EXPECT_EQ(labels.state(), QStringLiteral("error"));

    // The row goes first, while its device is still in the store to be found at index 0; removing
    // the device first would leave the row without one for a moment.
    env.store.deviceModel->removeRows(0, 1);
    env.store.removeDevice(env.store.getDeviceByIndex(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(labels.summary->text(), QStringLiteral("0 / 0 reachable"));
    EXPECT_EQ(labels.pill->text(), QStringLiteral("Ready \u2014 add or discover a camera to begin"));
}

// Answering and letting the client in are separate here: the wrong password sets login_required
// while state stays 1, so the summary counts the camera but the pill must not say that all is
// well.
TEST_F(WindowStatusBar, ACameraRefusingTheLoginIsNeverAllReachable)
{
    // The simulator is shared by the whole suite, so the login mode set here would carry over into
    // later tests; the last line of the test sets it back.
    ASSERT_TRUE(sim_->control(R"({"auth": "wsse"})"));
    {
        vxtest::WindowTestEnv env;
        OnvifClient window;
        StatusLabels labels;
        ASSERT_TRUE(labels.attach(window));
        ONVIF_DEVICE_EX record = vxtest::simRecord(sim_->port(), "admin", "wrong");
        record.owner = &window;
        ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(window.deviceList()->startDeviceRead(device));
        // The read goes on after startDeviceRead() returns; login_required and state are looked at
        // only once info_thread is back to zero.
        ASSERT_TRUE(processUntil([&] { return device->info_thread == 0; }));
        ASSERT_EQ(device->login_required, 1);
        ASSERT_EQ(device->state, 1u) << "the camera answers; it only wants a login";
        QCoreApplication::processEvents();
        EXPECT_EQ(labels.summary->text(), QStringLiteral("1 / 1 reachable"));
        EXPECT_EQ(labels.pill->text(), QStringLiteral("1 camera needs a login"));
        EXPECT_EQ(labels.state(), QStringLiteral("warning"));
    }
    ASSERT_TRUE(sim_->control(R"({"auth": "none"})"));
}

TEST_F(WindowStatusBar, LoginWordingCountsTheCameras)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false;
    OnvifClient window;
    StatusLabels labels;
    ASSERT_TRUE(labels.attach(window));
    for (int i = 0; i < 3; i++) {
        const QByteArray host = QByteArray("192.0.2.") + QByteArray::number(20 + i);
        ONVIF_DEVICE_EX device = vxtest::makeDevice(host.constData(), 80);
        ASSERT_NE(env.store.addDevice(&device), nullptr);
    }
    struct Case {
        uint32_t online[3];
        uint8_t login[3];
        const char* pill;
        const char* state;
    };
    // The offline part comes first when both apply: with online {1, 1, 0} and logins {1, 0, 0},
    // row 2 is the one offline and row 0 the one wanting a login.
    const Case cases[] = {
        {{1, 1, 1}, {1, 0, 0}, "1 camera needs a login", "warning"},
        {{1, 1, 1}, {1, 1, 0}, "2 cameras need a login", "warning"},
        {{1, 1, 1}, {1, 1, 1}, "3 cameras need a login", "warning"},
        {{1, 1, 0}, {1, 0, 0}, "Attention required \u2014 1 camera(s) offline \u00B7 1 camera needs a login",
            "warning"},
        {{1, 1, 1}, {0, 0, 0}, "All devices reachable \u2014 see the tiles for video status", "ok"},
    };
    DeviceModel* model = env.store.deviceModel;
    for (const Case& c : cases) {
        for (int row = 0; row < 3; row++) {
            ONVIF_DEVICE_EX* device = model->getOrgData(model->index(row, 0));
            // These writes go straight to the device behind the row and the test runs no event
            // loop after them, hence the explicit updateOperationalStatus() call below.
            device->state = c.online[row];
            device->login_required = c.login[row];
            // A check still pending would put the pill into its checking wording instead of the
            // one expected here.
            model->setLanCheckPending(model->index(row, 0), false);
        }
        window.updateOperationalStatus();
        EXPECT_EQ(labels.pill->text(), QString::fromUtf8(c.pill));
        EXPECT_EQ(labels.state(), QLatin1String(c.state)) << c.pill;
    }
}

// A figure of the status bar's media texts, read in the current locale.
double figure(const QString& text, const QString& pattern, QString* rest = nullptr)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    // -1 stands for no usable figure, so a label still showing its dash fails the callers' test
    // for a value above 0.
    if (!match.hasMatch())
        return -1;
    if (rest != nullptr)
        *rest = match.captured(2);
    bool ok = false;
    // The default locale decides what the separators mean: in English 1,234.5 reads as 1234.5, and
    // the patterns let both signs through.
    const double value = QLocale().toDouble(match.captured(1), &ok);
    return ok ? value : -1;
}

TEST_F(WindowStatusBar, PlayingTilesAreCountedWithLiveFigures)
{
    {
        vxtest::WindowTestEnv env;
        vxtest::PeerProcess server;
        ASSERT_TRUE(server.start("rtsp_server.py", {"--wall-mounts"}));
        OnvifClient window;
        window.show();
        StatusLabels labels;
        ASSERT_TRUE(labels.attach(window));
        WidgetManager* wall = window.widgetManager();
        ASSERT_EQ(wall->getWidgetNums(), 4);
        EXPECT_EQ(labels.tiles->text(), QStringLiteral("Tiles with a stream assigned: 0 / 4"));

        for (int i = 0; i < 2; i++) {
            const QString url = QStringLiteral("rtsp://127.0.0.1:%1/wall/%2").arg(server.port()).arg(i + 1);
            wall->getWidget(i)->setMediaInfo({.address = url, .host = QStringLiteral("127.0.0.1"),
                .port = server.port()});
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(labels.tiles->text(), QStringLiteral("Tiles with a stream assigned: 2 / 4"));

        // The media figures come from the window's own one-second tick.
        const QString rxPattern = QStringLiteral("^RX ([0-9.,]+) Mb/s$");
        const QString fpsPattern = QStringLiteral("^([0-9.,]+) FPS dec\\. \u00B7 REC ([0-9]+)$");
        // attach() stopped only statusTimer, so these two labels still move. Both must be above 0
        // at the same moment, with up to 60 seconds for the streams to connect and decode.
        EXPECT_TRUE(processUntil([&] {
            return figure(labels.rx->text(), rxPattern) > 0 && figure(labels.media->text(), fpsPattern) > 0;
        }, 60000)) << labels.rx->text().toStdString() << " | " << labels.media->text().toStdString();
        QString recording;
        figure(labels.media->text(), fpsPattern, &recording);
        EXPECT_EQ(recording, QStringLiteral("0")) << "no tile records";

        wall->getWidget(0)->slotCloseVideo();
        QCoreApplication::processEvents();
        EXPECT_EQ(labels.tiles->text(), QStringLiteral("Tiles with a stream assigned: 1 / 4"));
        window.close();
    }
    // Runs after the block has destroyed the window, the server and the environment, in that
    // order.
    drainPlayers();
}

struct ProbeReply {
    const char* endpoint;
    int kind; // 0 ProbeMatch, 1 Hello
};

// Counts the distinct cameras that answered the round with a ProbeMatch. In the last case a, b, a
// again and c as a Hello give 3 listed cameras but 2 answers: the repeat adds nothing, and the
// Hello adds a row without counting as an answer.
TEST_F(WindowStatusBar, DiscoverSaysHowManyCamerasAnswered)
{
    struct Case {
        const char* name;
        std::vector<ProbeReply> replies;
        int listed; // distinct cameras in the store afterwards
        const char* pill;
        const char* state;
    };
    const Case cases[] = {
        {"none", {}, 0, "No camera answered discovery", "warning"},
        {"one", {{"urn:uuid:a", 0}}, 1, "1 camera answered discovery", "ok"},
        {"two, one of them twice, and a Hello",
            {{"urn:uuid:a", 0}, {"urn:uuid:b", 0}, {"urn:uuid:a", 0}, {"urn:uuid:c", 1}}, 3,
            "2 cameras answered discovery", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::WindowTestEnv env;
        OnvifClient::options().deviceReads = false;
        OnvifClient::options().discoveryRoundMs = 600000; // the test ends the round
        OnvifClient::options().discoveryNoticeMs = 600000;
        OnvifClient window;
        StatusLabels labels;
        ASSERT_TRUE(labels.attach(window));
        auto* discover = window.findChild<QPushButton*>(QStringLiteral("btnRefresh"));
        ASSERT_NE(discover, nullptr);

        discover->click();
        // No event loop turn lies in between: the click itself must change the pill.
        EXPECT_EQ(labels.pill->text(), QStringLiteral("Discovering and refreshing cameras..."));
        EXPECT_EQ(labels.state(), QStringLiteral("neutral"));
        const int port = vxtest::freeLoopbackPort();
        for (const ProbeReply& reply : c.replies) {
            // One address per camera: the store would merge cameras sharing one.
            const int offset = reply.endpoint[strlen(reply.endpoint) - 1] - 'a';
            // The letter's distance from a is added to the port: a gives port, c gives port + 2.
            // The repeated a keeps its port and so stays the same camera.
            DEVICE_BINFO answer = probeAnswer(reply.endpoint, port + offset);
            window.deviceList()->onProbeRes(&answer, reply.kind);
        }
        ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == c.listed; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(labels.summary->text(), QStringLiteral("%1 / %1 reachable").arg(c.listed));
        EXPECT_EQ(labels.pill->text(), QStringLiteral("Discovering and refreshing cameras..."))
            << "the round's notice holds while the list changes";

        window.statusBar()->finishDiscoveryRound();
        EXPECT_EQ(labels.pill->text(), QString::fromUtf8(c.pill));
        EXPECT_EQ(labels.state(), QLatin1String(c.state));
        window.statusBar()->finishDiscoveryRound(); // no round runs: nothing changes
        EXPECT_EQ(labels.pill->text(), QString::fromUtf8(c.pill));
    }
}

TEST_F(WindowStatusBar, TheDiscoverNoticeGivesWayToTheStatus)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().discoveryRoundMs = 600000;
    // Even at 0 the notice is still seen below, because nothing can replace it until the event
    // loop runs; processUntil() then lets it, and the ordinary status returns without the stopped
    // status timer.
    OnvifClient::options().discoveryNoticeMs = 0;
    OnvifClient window;
    StatusLabels labels;
    ASSERT_TRUE(labels.attach(window));
    window.findChild<QPushButton*>(QStringLiteral("btnRefresh"))->click();
    window.statusBar()->finishDiscoveryRound();
    EXPECT_EQ(labels.pill->text(), QStringLiteral("No camera answered discovery"));
    EXPECT_TRUE(processUntil([&] {
        return labels.pill->text() == QStringLiteral("Ready \u2014 add or discover a camera to begin");
    }));
    EXPECT_EQ(labels.state(), QStringLiteral("neutral"));
}

} // namespace
