// Run by replay_xvfb_test.sh under Xvfb (1280x800): the main window with one
// camera (the simulator on loopback with its recording, search and replay
// services; its replay addresses are the RTSP test server's replay mounts) worked
// as an operator does it with xdotool: the device row's context menu opens
// "Recording replay", the window lists the recordings while it shows its busy
// state, the From field's calendar opens, and "Play selected range" brings the
// first recording's pattern to the window's tile. The screen is compared with the
// pattern as ffmpeg decodes it (bars_on_screen.py). Screenshots at each step.
//   vx_replay_check <VextoraClient.css> <simulator port> <shots folder> <reference.rgb> <bars_on_screen.py>
// Exit 0 when every step did what it should.
#include "app/device_data.h"
#include "app/device_model.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/recording_replay.h"
#include "ui/recordings/replay_video_widget.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWaitMs = 60000;

using xvfbcheck::clickAt;
using xvfbcheck::fail;
using xvfbcheck::xdotool;

// Each step here may wait up to kWaitMs, longer than the shared default.
bool settleUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    return xvfbcheck::settleUntil(done, waitMs);
}

QImage screen() { return QApplication::primaryScreen()->grabWindow(0).toImage(); }

void shoot(const QString& name)
{
    xvfbcheck::shootScreen(name);
    std::fflush(stdout);
}

void clickWidget(QWidget* widget) { clickAt(widget->mapToGlobal(widget->rect().center())); }

bool exposed(QWidget& widget)
{
    return widget.isVisible() && widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// The simulator's control: a slow search (eight polls still searching) that then
// lists two recordings with their times.
bool scriptSearch(int port)
{
    const QByteArray body = R"({"search_script": [
        {"tokens": [], "state": "Searching"}, {"tokens": [], "state": "Searching"},
        {"tokens": [], "state": "Searching"}, {"tokens": [], "state": "Searching"},
        {"tokens": [], "state": "Searching"}, {"tokens": [], "state": "Searching"},
        {"tokens": [], "state": "Searching"}, {"tokens": [], "state": "Searching"},
        {"tokens": ["Recording_1", "Recording_2"], "state": "Completed"}],
        "recording_times": {"Recording_1": [1765699200, 1765710000], "Recording_2": [1765612800, 1765620000]}})";
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("POST /sim/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray reply;
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply.startsWith("HTTP/1.") && reply.contains(" 200 ");
}

// Runs entry from the row's context menu (a shot of the screen first); true once it
// was clicked and the menu closed.
bool runFromMenu(DeviceTree* tree, const QModelIndex& row, const QString& entry)
{
    return xvfbcheck::runFromContextMenu(tree->viewport()->mapToGlobal(tree->visualRect(row).center()), entry,
        [](QMenu&) { shoot(QStringLiteral("replay-menu")); },
        [] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs);
}

// Whether the screen shows the reference picture's colour bars (bars_on_screen.py).
bool barsOnScreen(const QString& reference, const QString& script, QString* report)
{
    const QImage shot = screen().convertToFormat(QImage::Format_RGB888);
    const QString raw = QDir::temp().filePath(QStringLiteral("vx-replay-shot.rgb"));
    QFile out(raw);
    if (shot.width() != 1280 || shot.height() != 800 || !out.open(QIODevice::WriteOnly))
        return false;
    for (int y = 0; y < shot.height(); y++)
        out.write(reinterpret_cast<const char*>(shot.constScanLine(y)), shot.width() * 3);
    out.close();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"), {script, reference, raw, QStringLiteral("the replay tile")});
    check.waitForFinished(30000);
    *report = QString::fromUtf8(check.readAll()).trimmed();
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

void workReplayWindow(RecordingReplay& replay, const QString& reference, const QString& script)
{
    auto* hint = replay.findChild<QLabel*>(QStringLiteral("labelPlaybackHint"));
    auto* table = replay.findChild<QTableWidget*>(QStringLiteral("tableRecordings"));
    auto* play = replay.findChild<QPushButton*>(QStringLiteral("btnPlayRange"));
    auto* from = replay.findChild<QDateTimeEdit*>(QStringLiteral("dtFrom"));
    replay.move(0, 0);
    replay.resize(1280, 800);
    if (!settleUntil([&] { return exposed(replay); }, 20000))
        fail(QStringLiteral("the replay window is not shown"));
    // Busy: the search still runs, the buttons wait.
    if (replay.jobRunning() && !play->isEnabled())
        shoot(QStringLiteral("replay-busy"));
    else
        fail(QStringLiteral("the loading was over before the busy state was seen"));
    std::printf("busy: %s\n", hint->text().toUtf8().constData());
    if (!settleUntil([&] { return !replay.jobRunning() && table->rowCount() == 2; }))
        fail(QStringLiteral("the recordings were not listed: ") + hint->text());
    shoot(QStringLiteral("replay-loaded"));
    std::printf("loaded: %d rows, %s\n", table->rowCount(), hint->text().toUtf8().constData());

    // The From field's calendar, opened with its arrow, shows the recorded days.
    clickAt(from->mapToGlobal(QPoint(from->width() - 8, from->height() / 2)));
    QCalendarWidget* calendar = from->calendarWidget();
    if (calendar == nullptr || !settleUntil([&] { return exposed(*calendar->window()); }, 20000))
        fail(QStringLiteral("the calendar did not open"));
    shoot(QStringLiteral("replay-calendar"));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    settleUntil([&] { return calendar == nullptr || !calendar->isVisible(); }, 10000);

    // The first row is current: Play shows its pattern on the tile.
    if (table->currentItem() == nullptr)
        clickAt(table->viewport()->mapToGlobal(table->visualRect(table->model()->index(0, 0)).center()));
    clickWidget(play);
    QString report;
    if (!settleUntil([&] { return barsOnScreen(reference, script, &report); }))
        fail(QStringLiteral("the tile does not show the recording's pattern: ") + report + QStringLiteral("; ") +
            hint->text());
    else
        std::printf("playing: %s\n", report.toUtf8().constData());
    shoot(QStringLiteral("replay-playing"));
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 6) {
        std::printf("usage: vx_replay_check <VextoraClient.css> <port> <shots folder> <reference.rgb> "
                    "<bars_on_screen.py>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const int port = atoi(argv[2]);
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[3]));
    const QString reference = QString::fromLocal8Bit(argv[4]);
    const QString script = QString::fromLocal8Bit(argv[5]);
    if (!scriptSearch(port)) {
        std::printf("FAIL: the simulator took no search script\n");
        return 1;
    }
    xvfbcheck::CheckConsole console;
    DeviceData& store = console.store;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(port);
    Prompt::setHandler([](const PromptRequest& request) {
        fail(QStringLiteral("box: ") + request.text);
        return QMessageBox::Ok;
    });
    {
        OnvifClient window;
        device->owner = &window;
        window.resize(1280, 800);
        window.move(0, 0);
        window.show();
        DeviceTree* tree = window.deviceTree();
        const QPersistentModelIndex row(store.deviceModel->index(0, 0));
        if (!settleUntil([&] {
                return exposed(window) && device->state == 1 && device->info_thread == 0 &&
                    device->onvif_device.curProfile != nullptr;
            }))
            fail(QStringLiteral("the camera was not read"));
        if (!runFromMenu(tree, row, QStringLiteral("Recording replay")))
            fail(QStringLiteral("\"Recording replay\" did not run from the device menu"));
        RecordingReplay* replay = nullptr;
        settleUntil([&] { return (replay = window.findChild<RecordingReplay*>()) != nullptr; }, 20000);
        if (replay == nullptr)
            fail(QStringLiteral("no replay window"));
        else
            workReplayWindow(*replay, reference, script);
        if (replay != nullptr)
            replay->close();
        settleUntil([] { return true; });
        window.slotStopAll();
        settleUntil([] { return true; });
    }
    Prompt::setHandler(nullptr);
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
