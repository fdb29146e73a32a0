// Run by recording_console_xvfb_test.sh under Xvfb (1280x800): the main window with
// a two-channel camera (the simulator on loopback, the RTSP server behind it)
// plays each channel on two of four tiles; the REC strip's Record all, clicked with
// xdotool, records all four; the strip is shown wide, then narrow with its menu
// open; the Local recordings dialog lists the four recording tiles with the
// volume; the first-run FIFO offer is shown and kept off; after Stop REC the
// deletion box counts the finished recordings and Cancel keeps every one. The
// screen is saved at each step.
//   vx_recording_console_check <VextoraClient.css> <simulator port> <shots folder>
// Exit 0 when every step did what it should.
#include "app/device_data.h"
#include "app/live_stream_select.h"
#include "archive/recording_env_archive.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/main/onvifclient.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using xvfbcheck::clickWidget;
using xvfbcheck::exposed;
using xvfbcheck::fail;

// Four live tiles and their recordings take a while on a loaded machine.
constexpr int kWaitMs = 60000;

bool settleUntil(const std::function<bool()>& done, int wait_ms = kWaitMs)
{
    return xvfbcheck::settleUntil(done, wait_ms);
}

QPushButton* stripButton(OnvifClient& window, const QString& text)
{
    for (QPushButton* b : window.recordingControls()->recordingStrip()->findChildren<QPushButton*>()) {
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
// timer inside that loop. Any other box that stays for a second is a failure: it
// is shot and closed, so that the check goes on.
void answerBoxWhenShown(const QString& prefix, const QString& shot, const QString& text, QString* seenText = nullptr)
{
    auto* finder = new QTimer;
    auto* shownFor = new int(0);
    QObject::connect(finder, &QTimer::timeout, [finder, shownFor, prefix, shot, text, seenText] {
        QMessageBox* box = visibleBox();
        if (box == nullptr)
            return;
        const bool expected = box->text().startsWith(prefix);
        if (++*shownFor < (expected ? 10 : 20)) // let it paint
            return;
        finder->stop();
        if (seenText != nullptr)
            *seenText = box->text();
        xvfbcheck::shootScreen(shot);
        if (!expected) {
            fail(QStringLiteral("a box other than \"%1\": %2").arg(prefix, box->text()));
            box->reject();
        } else {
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
        }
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
        n += tile != nullptr && tile->recording().isRecordingLocally() ? 1 : 0;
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
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[3]));
    QDir().mkpath(QString::fromLocal8Bit(argv[3]));
    // Recordings go to a folder of the run; the cleanup choice is made (FIFO off).
    const QString record = QDir::home().filePath(QStringLiteral("record"));
    QDir().mkpath(record);
    {
        QSettings settings;
        settings.setValue("recordPath", record);
        settings.setValue("localArchive/fifo", false);
        settings.setValue("localArchive/maxUsedPercent", 95);
    }
    // As the application does at start-up: the tiles' recorder writes managed
    // segments into the archive folder with their catalogue entries.
    archive_register_recording_env();
    xvfbcheck::CheckConsole console;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(atoi(argv[2]));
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
            if (!window.liveOpener()->playDeviceOnWidget(wall->getWidget(i), device, sources[i % 2]))
                fail(QStringLiteral("channel %1 did not open").arg(i + 1));
        }
        if (!settleUntil([&] {
                for (int i = 0; i < 4; i++) {
                    if (wall->getWidget(i)->diagnosis().state != LiveDiagnostics::StateLive)
                        return false;
                }
                return true;
            }))
            fail(QStringLiteral("four tiles did not show live video"));

        // At 1280 pixels the device panel leaves the strip too little room: it shows
        // folded into "REC". Hiding the panel with its grip gives the strip its row.
        QPushButton* grip = window.findChild<QPushButton*>(QStringLiteral("btnSplitter"));
        QPushButton* recordAll = stripButton(window, QStringLiteral("Record all"));
        clickWidget(grip);
        if (recordAll == nullptr || !settleUntil([&] { return recordAll->isVisible() && recordAll->isEnabled(); }))
            fail(QStringLiteral("the wide strip shows no enabled Record all"));
        else
            clickWidget(recordAll);
        // Record all on the strip records all four, one start after another.
        if (!settleUntil([&] { return recordingTiles(window) == 4; }))
            fail(QStringLiteral("Record all recorded %1 of 4 tiles").arg(recordingTiles(window)));
        // The status bar's count follows on its one-second tick.
        settleUntil([] { return false; }, 1500);
        xvfbcheck::shootScreen(QStringLiteral("recording-console-strip-wide"));

        // Narrow, with the panel shown again: the strip folds into "REC", whose menu
        // offers the commands. The menu runs its own event loop, so it is shot and
        // closed from a timer inside that loop.
        clickWidget(grip);
        QPushButton* compact = stripButton(window, QStringLiteral("REC"));
        if (compact == nullptr || !settleUntil([&] { return compact->isVisible(); })) {
            fail(QStringLiteral("the narrow strip shows no REC button"));
        } else {
            QMenu* menu = compact->menu();
            QStringList entries;
            int shownFor = 0;
            QTimer finder;
            QObject::connect(&finder, &QTimer::timeout, [&] {
                if (!menu->isVisible() || !exposed(menu) || ++shownFor < 10) // let it paint
                    return;
                finder.stop();
                for (QAction* action : menu->actions())
                    entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                xvfbcheck::shootScreen(QStringLiteral("recording-console-strip-menu"));
                menu->close();
            });
            finder.start(50);
            clickWidget(compact);
            if (!settleUntil([&] { return !entries.isEmpty() && !menu->isVisible(); }))
                fail(QStringLiteral("the REC menu did not open"));
            finder.stop();
            std::printf("REC menu: %s\n", entries.join(QStringLiteral(", ")).toUtf8().constData());
            const QStringList expected {QStringLiteral("Recordings\u2026"), QStringLiteral("Record all"),
                QStringLiteral("Stop all recordings"), QStringLiteral("Auto REC"), QStringLiteral("REC on motion")};
            QStringList texts = entries;
            texts.replaceInStrings(QStringLiteral(" (off)"), QString());
            if (texts != expected)
                fail(QStringLiteral("the REC menu offers ") + entries.join(QStringLiteral(", ")));
            if (!entries.contains(QStringLiteral("Stop all recordings")))
                fail(QStringLiteral("Stop all recordings is off while four tiles record"));
        }
        clickWidget(grip);
        settleUntil([&] { return stripButton(window, QStringLiteral("Recordings"))->isVisible(); });

        // The dialog lists the four tiles recording and the volume.
        clickWidget(stripButton(window, QStringLiteral("Recordings")));
        auto* dialog = qobject_cast<LocalRecordingsDialog*>(window.recordingControls()->localRecordingsDialog());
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
            xvfbcheck::shootScreen(QStringLiteral("recording-console-dialog"));
        }

        // The first-run FIFO offer, kept off.
        {
            QSettings settings;
            settings.remove("localArchive/fifo");
            settings.setValue("localArchive/firstRunFifoOffer", true);
        }
        answerBoxWhenShown(QStringLiteral("Enable automatic cleanup"), QStringLiteral("recording-console-fifo-offer"),
            QStringLiteral("Keep off"));
        window.recordingControls()->offerFirstRunFifo();
        if (!QSettings().contains("localArchive/fifo") || QSettings().value("localArchive/fifo").toBool())
            fail(QStringLiteral("Keep off was not stored"));

        // Stop REC; the deletion box lists the finished recordings, and Cancel
        // keeps them all.
        clickWidget(stripButton(window, QStringLiteral("Stop REC")));
        if (!settleUntil(
                [&] { return recordingTiles(window) == 0 && !window.recordingControls()->recordingActivity(); }))
            fail(QStringLiteral("Stop REC left recordings running"));
        // With FIFO off the tiles write unmanaged segments into the recording
        // folder; managed ones would be in its archive folder.
        auto finished = [&] {
            QStringList names = QDir(record).entryList({QStringLiteral("cam-*.avi")}, QDir::Files, QDir::Name);
            names += QDir(QDir(record).filePath(QStringLiteral("Vextora-Live-Archive")))
                         .entryList({QStringLiteral("vxr-live-*.avi")}, QDir::Files, QDir::Name);
            return names;
        };
        // The last segments are published as their writers close.
        settleUntil([&] { return finished().size() >= 4; }, 20000);
        const QStringList segments = finished();
        std::printf("finished recordings: %lld\n", static_cast<long long>(segments.size()));
        if (segments.size() < 4)
            fail(QStringLiteral("Stop REC left %1 finished recordings, not one per tile").arg(segments.size()));
        if (dialog != nullptr) {
            QString confirmText;
            answerBoxWhenShown(QStringLiteral("Permanently delete"), QStringLiteral("recording-console-delete-box"),
                QStringLiteral("Cancel"), &confirmText);
            clickWidget(dialog->deleteButton());
            if (!settleUntil([&] { return !confirmText.isEmpty(); }))
                fail(QStringLiteral("no deletion box"));
            std::printf("deletion box: %s\n", confirmText.left(80).toUtf8().constData());
            const QString expected = QStringLiteral("Permanently delete %1 finished Vextora recording(s)").arg(segments.size());
            if (!confirmText.startsWith(expected))
                fail(QStringLiteral("the deletion box does not count the %1 recordings: ").arg(segments.size())
                    + confirmText);
            if (!settleUntil([&] { return dialog->deleteButton()->isEnabled() && visibleBox() == nullptr; }))
                fail(QStringLiteral("the deletion did not end after Cancel"));
            const QStringList kept = finished();
            if (kept != segments)
                fail(QStringLiteral("Cancel deleted recordings: %1 of %2 left").arg(kept.size()).arg(segments.size()));
            xvfbcheck::shootScreen(QStringLiteral("recording-console-after-cancel"));
        }
        window.close();
    }
    const int failures = xvfbcheck::failures();
    std::printf(failures == 0 ? "recording console: ok\n" : "recording console: %d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
