// vx-devices: the recorder dialogs' tables on standard output.
#include "tools/vx-devices/recorder_tables.h"

#include "app/recorder_rows.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTableWidget>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until done() or the deadline; false on the deadline.
bool waitFor(const std::function<bool()>& done, int timeout_ms = 60000)
{
    // done() is tested before the deadline, so a condition that already holds returns true without
    // running the event loop at all.
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // processEvents returns as soon as nothing is pending, so the short sleep keeps the wait
        // from spinning on a core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// With onlyRow at its default of -1 every row is printed; a row number from 0 up prints that row
// alone, and one past the end prints nothing.
void printRows(const char* prefix, const QTableWidget* table, int onlyRow = -1)
{
    for (int row = 0; row < table->rowCount(); row++) {
        if (onlyRow >= 0 && row != onlyRow)
            continue;
        QString line = QString::fromLatin1(prefix);
        for (int column = 0; column < table->columnCount(); column++) {
            const QTableWidgetItem* item = table->item(row, column);
            // A cell without an item becomes an empty field, so each line keeps one field per
            // column and later fields do not shift.
            line += QLatin1Char('\t') + escapeControls(item != nullptr ? item->text() : QString());
        }
        printf("%s\n", line.toUtf8().constData());
    }
}

QTableWidget* tableOf(QWidget& dialog, const char* name)
{
    return dialog.findChild<QTableWidget*>(QString::fromLatin1(name));
}

} // namespace

int printRecorderTables(ONVIF_DEVICE_EX* device, const std::string& startJob, const std::string& stopJob)
{
    RecordingControl dialog(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // False means the dialog stayed busy for the whole default 60 s; a read that ended with an
    // error shows up in readError() below.
    if (!waitFor([&] { return !dialog.busy(); })) {
        fprintf(stderr, "vx-devices: the recorder did not answer\n");
        return 1;
    }
    if (!dialog.readError().isEmpty()) {
        fprintf(stderr, "vx-devices: %s\n", dialog.readError().toUtf8().constData());
        return 1;
    }
    QTableWidget* recordings = tableOf(dialog, "tableRecording");
    QTableWidget* tracks = tableOf(dialog, "tableTrack");
    QTableWidget* jobs = tableOf(dialog, "tableRecordingJob");
    for (int row = 0; row < recordings->rowCount(); row++) {
        printRows("recording:", recordings, row);
        // The row is made current first and the wait follows, so that the tracks printed next
        // belong to the recording line just above them.
        recordings->setCurrentCell(row, 0);
        waitFor([&] { return !dialog.busy(); });
        printRows("track:", tracks);
    }
    printRows("job:", jobs);
    // startJob wins when both are given. With both empty the run ends after the tables with status
    // 0.
    const std::string& job = !startJob.empty() ? startJob : stopJob;
    if (job.empty())
        return 0;
    // The loop stops at the first match, so found is either that row or still -1.
    int found = -1;
    for (int row = 0; row < jobs->rowCount() && found < 0; row++)
        if (RecordingControl::rowToken(jobs, row) == QByteArray::fromStdString(job))
            found = row;
    if (found < 0) {
        fprintf(stderr, "vx-devices: no recording job %s\n", job.c_str());
        return 1;
    }
    // The slots take no job argument; the row has to be current before one of them is called.
    jobs->setCurrentCell(found, 0);
    if (!startJob.empty())
        dialog.slotStartRecordingJob();
    else
        dialog.slotStopRecordingJob();
    waitFor([&] { return !dialog.busy(); });
    printRows("job:", jobs);
    return 0;
}

int printReceiverRows(ONVIF_DEVICE_EX* device)
{
    ReceiverManager dialog(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    if (!waitFor([&] { return !dialog.busy(); })) {
        fprintf(stderr, "vx-devices: the receivers did not answer\n");
        return 1;
    }
    printRows("receiver:", tableOf(dialog, "tableReceiver"));
    return 0;
}
