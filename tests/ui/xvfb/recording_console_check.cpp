// Run by recording_console_xvfb_test.sh under Xvfb (1280x800): the main window with
// a two-channel camera (the simulator on loopback, the RTSP server behind it)
// plays each channel on two of four tiles; the REC strip's Record all, clicked with
// xdotool, records all four; the strip is shown wide, then narrow with its menu
// open; the Local recordings dialog lists the four recording tiles with the
// volume; the first-run FIFO offer is shown and kept off; after Stop REC the
// deletion box is shown, confirmed, and its report read. A screenshot of the
// screen is saved at each step.
//   vx_recording_console_check <VextoraClient.css> <simulator port> <shots folder>
// Exit 0 when every step did what it should.
#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/live_stream_select.h"
#include "archive/local_recording_storage.h"
#include "base/kit_startup.h"
#include "media/media_startup.h"
#include "tests/common/free_port.h"
#include "ui/archive/local_recordings_dialog.h"
#include "ui/main/onvifclient.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kWaitMs = 60000;
int g_failures = 0;
QDir g_shots;

void fail(const QString& what)
{
    std::printf("FAIL: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    g_failures++;
}

// Runs events until done (at most kWaitMs), then a short while more so the screen
// shows the outcome.
bool settleUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    while (clock.elapsed() < waitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done()) {
            ok = true;
            break;
        }
        QThread::msleep(20);
    }
    for (int i = 0; i < 15; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return ok;
}

void shoot(const QString& name)
{
    const QString path = g_shots.filePath(name + QStringLiteral(".png"));
    if (!QApplication::primaryScreen()->grabWindow(0).save(path))
        fail(QStringLiteral("cannot save ") + path);
    else
        std::printf("shot: %s\n", path.toUtf8().constData());
    std::fflush(stdout);
}

// xdotool on the real X server, as an operator's mouse.
void clickAt(const QPoint& global)
{
    if (QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                QStringLiteral("click"), QStringLiteral("1")})
        != 0)
        fail(QStringLiteral("xdotool click"));
}

void clickWidget(QWidget* widget)
{
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

bool exposed(QWidget* widget)
{
    return widget != nullptr && widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
}

QPushButton* stripButton(OnvifClient& window, const QString& text)
{
    for (QPushButton* b : window.recordingStrip()->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The visible message box, if any.
QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible() && exposed(box))
            return box;
    }
    return nullptr;
}

// While a modal box runs its own loop: once a box whose text starts with prefix
// shows, shoot it and click the button with text (after a short settle), from a
// timer inside that loop.
void answerBoxWhenShown(const QString& prefix, const QString& shot, const QString& text, QString* seenText = nullptr)
{
    auto* finder = new QTimer;
    auto* shownFor = new int(0);
    QObject::connect(finder, &QTimer::timeout, [finder, shownFor, prefix, shot, text, seenText] {
        QMessageBox* box = visibleBox();
        if (box == nullptr || !box->text().startsWith(prefix))
            return;
        if (++*shownFor < 10) // let it paint
            return;
        finder->stop();
        if (seenText != nullptr)
            *seenText = box->text();
        shoot(shot);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove(QLatin1Char('&')) == text) {
                clickWidget(b);
                break;
            }
        }
        QTimer::singleShot(3000, [box = QPointer<QMessageBox>(box)] {
            if (box)
                box->reject();
        });
        finder->deleteLater();
        delete shownFor;
    });
    finder->start(50);
}

int recordingTiles(OnvifClient& window)
{
    int n = 0;
    for (int i = 0; i < window.widgetManager()->getWidgetNums(); i++) {
        VideoWidget* tile = window.widgetManager()->getWidget(i);
        n += tile != nullptr && tile->isRecordingLocally() ? 1 : 0;
    }
    return n;
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 4) {
        std::printf("usage: vx_recording_console_check <VextoraClient.css> <port> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    if (media_startup() == 0) {
        std::printf("FAIL: message pools\n");
        return 1;
    }
    const int port = atoi(argv[2]);
    g_shots = QDir(QString::fromLocal8Bit(argv[3]));
    QFile sheet(QString::fromLocal8Bit(argv[1]));
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::printf("FAIL: no style sheet at %s\n", argv[1]);
        return 1;
    }
    app.setStyleSheet(QString::fromLatin1(sheet.readAll()));
    saveEnableLogFlag(0);
    // Recordings go to a folder of the run; the cleanup choice is made (FIFO off).
    const QString record = QDir::home().filePath(QStringLiteral("record"));
    QDir().mkpath(record);
    {
        QSettings settings;
        settings.setValue("recordPath", record);
        settings.setValue("localArchive/fifo", false);
        settings.setValue("localArchive/maxUsedPercent", 95);
    }
    DeviceData store;
    g_pDevData = &store;
    OnvifClient::options().discovery = false;
    OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
    OnvifClient::options().eventPort = vxtest::freeLoopbackPort();
    OnvifClient::options().isLocalHost = [](const char*) { return true; };

    ONVIF_DEVICE_EX record_;
    memset(&record_, 0, sizeof(record_));
    strcpy(record_.onvif_device.binfo.XAddr.host, "127.0.0.1");
    record_.onvif_device.binfo.XAddr.port = port;
    strcpy(record_.onvif_device.binfo.XAddr.path, "/onvif/device_service");
    strcpy(record_.onvif_device.username, "admin");
    strcpy(record_.onvif_device.password, "admin");
    record_.flag = 1;
    ONVIF_DEVICE_EX* device = store.addDevice(&record_);
    {
        OnvifClient window;
        device->owner = &window;
        window.resize(1280, 800);
        window.move(0, 0);
        window.show();
        if (!settleUntil([&] {
                return exposed(&window) && device->state == 1 && device->info_thread == 0
                    && onvifVideoSourceTokens(device).size() >= 2;
            }))
            fail(QStringLiteral("the camera was not read"));

        // The camera's two channels, each on two of the four tiles.
        WidgetManager* wall = window.widgetManager();
        wall->setLayoutMode(4);
        const QStringList sources = onvifVideoSourceTokens(device);
        for (int i = 0; i < 4 && sources.size() >= 2; i++) {
            if (!window.playDeviceOnWidget(wall->getWidget(i), device, sources[i % 2]))
                fail(QStringLiteral("channel %1 did not open").arg(i + 1));
        }
        if (!settleUntil([&] {
                for (int i = 0; i < 4; i++) {
                    if (wall->getWidget(i)->diagnosticState() != LiveDiagnostics::StateLive)
                        return false;
                }
                return true;
            }))
            fail(QStringLiteral("four tiles did not show live video"));

        // Record all on the strip records all four, one start after another.
        QPushButton* recordAll = stripButton(window, QStringLiteral("Record all"));
        if (recordAll == nullptr || !settleUntil([&] { return recordAll->isEnabled(); }))
            fail(QStringLiteral("Record all is not enabled"));
        else
            clickWidget(recordAll);
        if (!settleUntil([&] { return recordingTiles(window) == 4; }))
            fail(QStringLiteral("Record all recorded %1 of 4 tiles").arg(recordingTiles(window)));
        shoot(QStringLiteral("recording-console-strip-wide"));

        // Narrow: the strip folds into "REC", whose menu offers the commands.
        window.resize(900, 800);
        QPushButton* compact = stripButton(window, QStringLiteral("REC"));
        if (compact == nullptr || !settleUntil([&] { return compact->isVisible(); }))
            fail(QStringLiteral("the narrow window shows no REC button"));
        else {
            clickWidget(compact);
            QMenu* menu = compact->menu();
            if (!settleUntil([&] { return menu->isVisible() && exposed(menu); }))
                fail(QStringLiteral("the REC menu did not open"));
            shoot(QStringLiteral("recording-console-strip-menu"));
            menu->hide();
        }
        window.resize(1280, 800);
        settleUntil([] { return false; }, 300);

        // The dialog lists the four tiles recording and the volume.
        clickWidget(stripButton(window, QStringLiteral("Recordings")));
        auto* dialog = qobject_cast<LocalRecordingsDialog*>(window.localRecordingsDialog());
        if (dialog == nullptr) {
            fail(QStringLiteral("Recordings opened no dialog"));
        } else {
            dialog->move(260, 120);
            auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tableTiles"));
            auto* volume = dialog->findChild<QLabel*>(QStringLiteral("labelVolume"));
            const bool shown = settleUntil([&] {
                if (!exposed(dialog) || table->rowCount() != 4 || !volume->text().startsWith(QStringLiteral("Disk used:")))
                    return false;
                for (int r = 0; r < 4; r++) {
                    if (table->item(r, 2) == nullptr || table->item(r, 2)->text() != QStringLiteral("Recording"))
                        return false;
                }
                return true;
            });
            if (!shown)
                fail(QStringLiteral("the dialog did not show four recording tiles and the volume: %1")
                         .arg(volume->text()));
            std::printf("volume: %s\n", volume->text().toUtf8().constData());
            shoot(QStringLiteral("recording-console-dialog"));
        }

        // The first-run FIFO offer, kept off.
        {
            QSettings settings;
            settings.remove("localArchive/fifo");
            settings.setValue("localArchive/firstRunFifoOffer", true);
        }
        answerBoxWhenShown(QStringLiteral("Enable automatic cleanup"), QStringLiteral("recording-console-fifo-offer"),
            QStringLiteral("Keep off"));
        window.offerFirstRunFifo();
        if (!QSettings().contains("localArchive/fifo") || QSettings().value("localArchive/fifo").toBool())
            fail(QStringLiteral("Keep off was not stored"));

        // Stop REC, then delete the finished recordings after the box.
        clickWidget(stripButton(window, QStringLiteral("Stop REC")));
        if (!settleUntil([&] { return recordingTiles(window) == 0 && !window.recordingActivity(); }))
            fail(QStringLiteral("Stop REC left recordings running"));
        if (dialog != nullptr) {
            QString confirmText;
            QString reportText;
            answerBoxWhenShown(QStringLiteral("Permanently delete"), QStringLiteral("recording-console-delete-box"),
                QStringLiteral("Delete permanently"), &confirmText);
            answerBoxWhenShown(QStringLiteral("Deleted "), QStringLiteral("recording-console-delete-report"),
                QStringLiteral("OK"), &reportText);
            clickWidget(dialog->deleteButton());
            if (!settleUntil([&] { return !confirmText.isEmpty(); }))
                fail(QStringLiteral("no deletion box"));
            std::printf("deletion box: %s\n", confirmText.left(80).toUtf8().constData());
            if (!settleUntil([&] { return !reportText.isEmpty(); }))
                fail(QStringLiteral("no deletion report"));
            std::printf("report: %s\n", reportText.toUtf8().constData());
            if (!reportText.startsWith(QStringLiteral("Deleted ")) || reportText.startsWith(QStringLiteral("Deleted 0")))
                fail(QStringLiteral("nothing was deleted: ") + reportText);
            if (!confirmText.startsWith(QStringLiteral("Permanently delete ")))
                fail(QStringLiteral("unexpected deletion box: ") + confirmText);
        }
        window.close();
    }
    g_pDevData = nullptr;
    std::printf(g_failures == 0 ? "recording console: ok\n" : "recording console: %d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
