// Run by recorder_xvfb_test.sh under Xvfb (1280x800): the main window with one
// camera (the simulator's recorder on loopback), worked as an operator does it with
// xdotool. The device row's context menu opens "Receiver manager", where Create
// adds a receiver for /Profile_2 through its editor and Modify shows it again; then
// "Recording control", where a row click lists a recording's tracks, the job
// editor is shown on profiles and on receivers and adds a job on Profile_1, Start
// makes it "Active", and the recording, track and job editors are each opened in
// both modes. Each dialog is checked for clipped texts and a blank picture, and
// the screen is saved at each step.
//   vx_recorder_shots <VextoraClient.css> <shots folder> <simulator port>
// Exit 0 when every step did what it should.
#include "app/device_data.h"
#include "app/device_model.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/add_receiver.h"
#include "ui/recordings/add_recording.h"
#include "ui/recordings/add_recording_job.h"
#include "ui/recordings/add_track.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using xvfbcheck::chooseFromCombo;
using xvfbcheck::clickAt;
using xvfbcheck::clickWidget;
using xvfbcheck::fail;
using xvfbcheck::xdotool;

// The recorder's reads and writes go through the simulator's SOAP one by one.
constexpr int kWaitMs = 60000;

bool settleUntil(const std::function<bool()>& done)
{
    return xvfbcheck::settleUntil(done, kWaitMs);
}

bool exposed(QWidget& widget)
{
    return xvfbcheck::exposed(&widget);
}

// The dialog's texts that do not fit their widget, and a nearly blank picture,
// are failures; the screen is saved as <name>.png.
void shoot(QWidget& dialog, const QString& name)
{
    xvfbcheck::checkDialogLook(dialog, name);
    xvfbcheck::shootScreen(name);
}

template <typename T> T* child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        fail(QStringLiteral("no ") + QString::fromLatin1(name));
    return found;
}

void clickButton(QWidget& dialog, const char* name)
{
    if (auto* button = child<QPushButton>(dialog, name))
        clickWidget(button);
}

// Clicks a cell of a table (scrolled into view first).
void clickCell(QTableWidget* table, int row, int column)
{
    if (table == nullptr || table->item(row, column) == nullptr) {
        fail(QStringLiteral("no cell %1,%2 to click").arg(row).arg(column));
        return;
    }
    table->scrollToItem(table->item(row, column));
    settleUntil([] { return true; });
    clickAt(table->viewport()->mapToGlobal(table->visualItemRect(table->item(row, column)).center()));
}



// Runs entry from the row's context menu (a shot of the menu first); true once the
// command it started ended.
bool runFromMenu(DeviceTree* tree, const QModelIndex& row, const QString& entry, bool& commandEnded)
{
    commandEnded = false;
    const bool ended = xvfbcheck::runFromContextMenu(tree->viewport()->mapToGlobal(tree->visualRect(row).center()),
        entry,
        [&](QMenu& menu) {
            std::printf("menu: %s\n", entry.toUtf8().constData());
            shoot(menu, QStringLiteral("recorder-menu-") + entry.section(QLatin1Char(' '), 0, 0).toLower());
        },
        [&] { return commandEnded; }, kWaitMs);
    if (!ended)
        fail(QStringLiteral("\"") + entry + QStringLiteral("\" did not run from the device menu"));
    return ended;
}

QString cellText(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table != nullptr ? table->item(row, column) : nullptr;
    return item != nullptr ? item->text() : QString();
}

// What each editor does when a dialog opens it; set by the step that clicks the
// button, run by the dialog handler. Returns the editor's result.
std::function<int(QDialog&)> g_editorWork;

int cancelEditor(QDialog& editor, const char* shot)
{
    if (!settleUntil([&] { return exposed(editor); }))
        fail(QString::fromLatin1(shot) + QStringLiteral(": the editor did not show"));
    if (auto* job = qobject_cast<AddRecordingJob*>(&editor))
        settleUntil([&] { return !job->reading(); });
    shoot(editor, QString::fromLatin1(shot));
    clickButton(editor, "btnCancel");
    settleUntil([&] { return !editor.isVisible(); });
    return editor.result();
}

// Clicks a dialog's button that opens an editor, which work then handles.
void openEditor(QWidget& dialog, const char* button, std::function<int(QDialog&)> work)
{
    bool ran = false;
    g_editorWork = [&ran, work](QDialog& editor) {
        ran = true;
        return work(editor);
    };
    clickButton(dialog, button);
    if (!settleUntil([&] { return ran; }))
        fail(QStringLiteral("%1 opened no editor").arg(QString::fromLatin1(button)));
    g_editorWork = nullptr;
}

int receiverRows(ReceiverManager& manager)
{
    auto* table = manager.findChild<QTableWidget*>(QStringLiteral("tableReceiver"));
    return table != nullptr ? table->rowCount() : -1;
}

void workReceiverManager(ReceiverManager& manager)
{
    if (!settleUntil([&] { return exposed(manager) && !manager.busy(); }))
        fail(QStringLiteral("the receiver manager did not read the camera"));
    const int before = receiverRows(manager);
    shoot(manager, QStringLiteral("recorder-receivers-before"));
    openEditor(manager, "btnCreate", [](QDialog& editor) {
        settleUntil([&] { return exposed(editor); });
        auto* uri = child<QLineEdit>(editor, "editMediaUri");
        if (uri != nullptr) {
            clickWidget(uri);
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                QStringLiteral("rtsp://127.0.0.1:8554/Profile_2")});
            if (uri->text() != QStringLiteral("rtsp://127.0.0.1:8554/Profile_2"))
                fail(QStringLiteral("the typed address did not reach the receiver editor: ") + uri->text());
        }
        shoot(editor, QStringLiteral("recorder-receiver-add"));
        clickButton(editor, "btnConfirm");
        settleUntil([&] { return !editor.isVisible(); });
        return editor.result();
    });
    if (!settleUntil([&] { return !manager.busy() && receiverRows(manager) == before + 1; }))
        fail(QStringLiteral("the receiver manager does not list the new receiver"));
    auto* table = child<QTableWidget>(manager, "tableReceiver");
    bool listed = false;
    for (int row = 0; table != nullptr && row < table->rowCount(); row++)
        for (int column = 0; column < table->columnCount(); column++)
            listed = listed || cellText(table, row, column) == QStringLiteral("rtsp://127.0.0.1:8554/Profile_2");
    if (!listed)
        fail(QStringLiteral("the new receiver's address is not listed"));
    shoot(manager, QStringLiteral("recorder-receivers"));
    clickCell(table, 0, 0);
    openEditor(manager, "btnModify", [](QDialog& editor) { return cancelEditor(editor, "recorder-receiver-modify"); });
    clickButton(manager, "btnConfirm");
    settleUntil([&] { return !manager.isVisible(); });
}

void workRecordingControl(RecordingControl& control)
{
    auto* recordings = child<QTableWidget>(control, "tableRecording");
    auto* tracks = child<QTableWidget>(control, "tableTrack");
    auto* jobs = child<QTableWidget>(control, "tableRecordingJob");
    if (recordings == nullptr || tracks == nullptr || jobs == nullptr)
        return;
    if (!settleUntil([&] { return exposed(control) && !control.busy() && recordings->rowCount() > 0; }))
        fail(QStringLiteral("Recording control lists no recording"));
    clickCell(recordings, 0, 0);
    if (!settleUntil([&] { return !control.busy() && tracks->rowCount() > 0; }))
        fail(QStringLiteral("a click on a recording lists no track"));

    // A job on the first recording fed by Profile_1, through the editor; the editor
    // is seen on receivers on the way.
    const int jobsBefore = jobs->rowCount();
    openEditor(control, "btnAddRecordingJob", [](QDialog& editor) {
        auto& job = static_cast<AddRecordingJob&>(editor);
        settleUntil([&] { return exposed(job) && !job.reading(); });
        shoot(job, QStringLiteral("recorder-job-add"));
        auto* type = child<QComboBox>(job, "cmbSourceType");
        auto* source = child<QComboBox>(job, "cmbSourceToken");
        if (type == nullptr || source == nullptr)
            return job.result();
        if (!chooseFromCombo(type, QString::fromLatin1(AddRecordingJob::kReceiverType)))
            fail(QStringLiteral("the job editor does not offer receivers"));
        settleUntil([&] { return !job.reading(); });
        if (source->count() == 0)
            fail(QStringLiteral("the job editor lists no receiver"));
        shoot(job, QStringLiteral("recorder-job-receivers"));
        chooseFromCombo(type, QString::fromLatin1(AddRecordingJob::kProfileType));
        settleUntil([&] { return !job.reading() && source->count() > 0; });
        if (!chooseFromCombo(source, QStringLiteral("Profile_1")))
            fail(QStringLiteral("the job editor does not offer Profile_1"));
        clickButton(job, "btnAdd");
        if (!settleUntil([&] { return job.result() == QDialog::Accepted && !job.isVisible(); }))
            fail(QStringLiteral("the new job was not taken"));
        return job.result();
    });
    if (!settleUntil([&] { return !control.busy() && jobs->rowCount() == jobsBefore + 1; }))
        fail(QStringLiteral("Recording control does not list the new job"));
    const int job = jobs->rowCount() - 1;
    clickCell(jobs, job, 0);
    clickButton(control, "btnStartRecordingJob");
    if (!settleUntil([&] { return !control.busy() && cellText(jobs, job, 2) == QStringLiteral("Active"); }))
        fail(QStringLiteral("the started job shows \"%1\", not \"Active\"").arg(cellText(jobs, job, 2)));
    std::printf("tables: %d recordings, %d tracks, %d jobs; the new job %s\n", recordings->rowCount(),
        tracks->rowCount(), jobs->rowCount(), qPrintable(cellText(jobs, job, 2)));
    shoot(control, QStringLiteral("recorder-control"));

    // The re-read after Start left no current job row.
    clickCell(jobs, job, 0);
    openEditor(control, "btnModifyRecordingJob",
        [](QDialog& editor) { return cancelEditor(editor, "recorder-job-modify"); });
    openEditor(control, "btnAddRecording", [](QDialog& editor) { return cancelEditor(editor, "recorder-recording-add"); });
    clickCell(recordings, 0, 5);
    openEditor(control, "btnModifyRecording",
        [](QDialog& editor) { return cancelEditor(editor, "recorder-recording-modify"); });
    openEditor(control, "btnAddTrack", [](QDialog& editor) { return cancelEditor(editor, "recorder-track-add"); });
    clickCell(tracks, 0, 0);
    openEditor(control, "btnModifyTrack", [](QDialog& editor) { return cancelEditor(editor, "recorder-track-modify"); });
    control.reject();
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 4) {
        std::printf("usage: vx_recorder_shots <VextoraClient.css> <shots folder> <simulator port>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    xvfbcheck::CheckConsole console;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(atoi(argv[3]));
    {
        OnvifClient window;
        device->owner = &window;
        window.resize(1280, 800);
        window.move(0, 0);
        window.show();
        DeviceTree* tree = window.deviceTree();
        const QPersistentModelIndex row(console.store.deviceModel->index(0, 0));
        if (!settleUntil([&] { return exposed(window) && device->state == 1 && device->info_thread == 0; }))
            fail(QStringLiteral("the camera was not read"));

        bool ended = false;
        Prompt::setHandler([](const PromptRequest& request) {
            fail(QStringLiteral("box: ") + request.text);
            return QMessageBox::Ok;
        });
        Prompt::setDialogHandler([&](QDialog& dialog) {
            dialog.show();
            if (auto* manager = qobject_cast<ReceiverManager*>(&dialog)) {
                workReceiverManager(*manager);
                ended = true;
            } else if (auto* control = qobject_cast<RecordingControl*>(&dialog)) {
                workRecordingControl(*control);
                ended = true;
            } else if (g_editorWork) {
                return g_editorWork(dialog);
            } else {
                fail(QStringLiteral("an unexpected dialog: ") + dialog.windowTitle());
            }
            dialog.hide();
            return dialog.result();
        });

        runFromMenu(tree, row, QStringLiteral("Receiver manager"), ended);
        runFromMenu(tree, row, QStringLiteral("Recording control"), ended);

        Prompt::setHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
        window.slotStopAll();
        settleUntil([] { return true; });
    }
    std::printf(xvfbcheck::failures() == 0 ? "PASS\n" : "FAIL: %d problem(s)\n", xvfbcheck::failures());
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
