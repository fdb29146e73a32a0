// The recording control dialog: its tables, their reads on the window's workers,
// and the recording, track and job commands.
#include "ui/recordings/recording_control.h"

#include "app/recorder_read.h"
#include "app/recorder_rows.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/recording/trc_req.h"
#include "ui/kit/close_button.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/add_recording.h"
#include "ui/recordings/add_recording_job.h"
#include "ui/recordings/add_track.h"
#include "ui/recordings/editor_checks.h"
#include "app/recording_params.h"
#include "ui_RecordingControl.h"

#include <QTableWidget>
#include <QTableWidgetItem>

#include <cstring>

namespace {

// Shows a recorder's recordings, the current recording's tracks and the recording jobs, and sends
// the operator's changes to them. Two DeviceCalls share the work: call_ reads recordings and jobs
// and sends changes, while trackCall_ reads tracks alone, so browsing recordings does not wait for
// the other tables. Command slots take tokens and texts from the selected row, then either open an
// editor or go through sendChange, and success leads to a new read. Rows keep their token bytes
// under this role in column 0, and jobConfigs_ runs parallel to the job rows.
constexpr int kTokenRole = Qt::UserRole;

// The list's position is the column, so its length must fit the table's column count. A null text
// and an empty one differ: for a null third text, column 2 gets no item and cellText later returns
// a null string, while an empty text gets an item. The token hangs on the column 0 item, so a row
// whose first text is null has no token to find.
void appendRow(QTableWidget* table, const QStringList& texts, const QByteArray& token)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < texts.size(); column++) {
        if (texts[column].isNull())
            continue; // a failed read leaves its cells without items
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == 0)
            item->setData(kTokenRole, token);
        table->setItem(row, column, item);
    }
}

// A cell without an item gives a null string, which carries the "not read" state of appendRow on
// into the editor parameters.
QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
}

} // namespace

RecordingControl::RecordingControl(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_RecordingControl), device_(device)
{
    ui->setupUi(this);
    // Set before initDialog, because the first read calls updateButtons, which compares against
    // this pointer.
    closeButton_ = addCloseButton(*this);
    call_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    trackCall_ = std::make_unique<DeviceCall>(device, workers, this);
    // Connected ahead of the signal below, so whoever listens to callEnded finds the buttons
    // already updated. trackCall_ has no such connection, since a track read does not disable
    // them.
    connect(call_.get(), &DeviceCall::ended, this, &RecordingControl::updateButtons);
    connect(call_.get(), &DeviceCall::ended, this, &RecordingControl::callEnded);
    connect(trackCall_.get(), &DeviceCall::ended, this, &RecordingControl::callEnded);
    initDialog();
    connSignalSlot();
}

// Defined in this file, where the forward-declared types held by unique_ptr are complete and can
// be deleted.
RecordingControl::~RecordingControl() = default;

bool RecordingControl::busy() const
{
    return call_->busy() || trackCall_->busy();
}

void RecordingControl::initDialog()
{
    // The caption comes from call_, and the columns are set up before the first read is started to
    // fill them.
    setWindowTitle(tr("Recording control - ") + call_->caption());
    initTableWidget();
    readTables(true, true);
}

void RecordingControl::initTableWidget()
{
    // Column positions are shared knowledge: the row text builders fill by them and the modify
    // slots read by them, for example Address at 8 and Max Retention Time at 10. Moving a header
    // means changing the builders, the slots and the columns resized after a read.
    ui->tableRecording->setColumnCount(kRecordingColumns);
    ui->tableRecording->setHorizontalHeaderLabels({tr("Token"), tr("SourceId"), tr("Status"), tr("Earliest"),
        tr("Latest"), tr("Name"), tr("Location"), tr("Description"), tr("Address"), tr("Content"),
        tr("Max Retention Time")});
    ui->tableTrack->setColumnCount(kTrackColumns);
    ui->tableTrack->setHorizontalHeaderLabels({tr("Token"), tr("Type"), tr("From"), tr("To"), tr("Description")});
    ui->tableRecordingJob->setColumnCount(kJobColumns);
    ui->tableRecordingJob->setHorizontalHeaderLabels({tr("Token"), tr("RecordingToken"), tr("State"), tr("Mode"),
        tr("Priority"), tr("SourceToken"), tr("SourceType")});
}

void RecordingControl::connSignalSlot()
{
    // Pairs a button with its slot, so a new command needs one more row here and no connect line
    // of its own.
    const struct {
        QPushButton* button;
        void (RecordingControl::*slot)();
    } buttons[] = {
        {ui->btnRefreshRecording, &RecordingControl::slotRefreshRecording},
        {ui->btnAddRecording, &RecordingControl::slotAddRecording},
        {ui->btnModifyRecording, &RecordingControl::slotModifyRecording},
        {ui->btnDeleteRecording, &RecordingControl::slotDeleteRecording},
        {ui->btnRefreshTrack, &RecordingControl::slotRefreshTrack},
        {ui->btnAddTrack, &RecordingControl::slotAddTrack},
        {ui->btnModifyTrack, &RecordingControl::slotModifyTrack},
        {ui->btnDeleteTrack, &RecordingControl::slotDeleteTrack},
        {ui->btnRefreshRecordingJob, &RecordingControl::slotRefreshRecordingJob},
        {ui->btnAddRecordingJob, &RecordingControl::slotAddRecordingJob},
        {ui->btnModifyRecordingJob, &RecordingControl::slotModifyRecordingJob},
        {ui->btnDeleteRecordingJob, &RecordingControl::slotDeleteRecordingJob},
        {ui->btnStartRecordingJob, &RecordingControl::slotStartRecordingJob},
        {ui->btnStopRecordingJob, &RecordingControl::slotStopRecordingJob},
    };
    for (const auto& entry : buttons)
        connect(entry.button, &QPushButton::clicked, this, entry.slot);
    // The current item, not a click, drives the track table, so keyboard moves and rows that
    // vanish in a refresh are followed too.
    connect(ui->tableRecording, &QTableWidget::currentItemChanged, this, &RecordingControl::slotRecordingChanged);
}

void RecordingControl::updateButtons()
{
    // Only call_ counts. The state is read afresh, so the same method serves right after a start,
    // to disable, and after the end, to enable.
    const bool idle = !call_->busy();
    // Close stays: it is the way out while a read hangs, as the window's X is.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(idle || button == closeButton_);
}

// Folds "no current row" and an index past the last row into -1, so callers need a single test.
int RecordingControl::currentRow(const QTableWidget* table) const
{
    const int row = table->currentRow();
    return row >= 0 && row < table->rowCount() ? row : -1;
}

QByteArray RecordingControl::rowToken(const QTableWidget* table, int row)
{
    // The stored bytes are used rather than the shown text, so what goes back to the device does
    // not depend on how the token is displayed. A negative row is accepted and gives an empty
    // result.
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    return item != nullptr ? item->data(kTokenRole).toByteArray() : QByteArray();
}

// Both tables can be read in one call, which matters because a second request made while the first
// runs is dropped, not queued.
void RecordingControl::readTables(bool recordings, bool jobs)
{
    if (call_->busy())
        return;
    // The tables are emptied before the read, so a failed read leaves them empty.
    if (recordings)
        ui->tableRecording->setRowCount(0);
    if (jobs) {
        // Rows and configurations are emptied together; slotModifyRecordingJob uses a row number
        // as index into jobConfigs_.
        ui->tableRecordingJob->setRowCount(0);
        jobConfigs_.clear();
    }
    // Lives in both lambdas: the read fills it and the completion step takes its rows from it
    // after this function has returned.
    auto read = std::make_shared<RecorderTables>();
    call_->start(DeviceCall::Read,
        [read, recordings, jobs](ONVIF_DEVICE_EX& working) {
            // The step reports success whatever happened. Failures travel inside the result, as an
            // error text and per-row flags, so that tables or rows which did answer are still
            // shown.
            readRecorderTables(working.onvif_device, recordings, jobs, *read);
            return true;
        },
        [this, read, recordings, jobs](bool, ONVIF_DEVICE_EX&) { fillTables(*read, recordings, jobs); });
    // Disables the buttons if the read has started. If it has not, call_ is idle and they stay
    // enabled.
    updateButtons();
}

void RecordingControl::fillTables(const RecorderTables& read, bool recordings, bool jobs)
{
    // Replaced on each fill, even when one table was asked for, so it speaks of the latest read
    // and an earlier error does not linger.
    readError_ = QString::fromStdString(read.error);
    // A recording whose information read failed still gets a row, with a null pointer in place of
    // the details. The columns fitted afterwards, 0, 3, 4 and 8, are Token, Earliest, Latest and
    // Address.
    if (recordings) {
        ui->tableRecording->setRowCount(0);
        for (const RecorderRecordingRead& row : read.recordings)
            setRecording(row.recording, row.infoOk ? &row.info : nullptr);
        // Times and addresses are read whole, not elided.
        for (int column : {0, 3, 4, 8})
            ui->tableRecording->resizeColumnToContents(column);
    }
    if (jobs) {
        ui->tableRecordingJob->setRowCount(0);
        jobConfigs_.clear();
        for (const RecorderJobRead& row : read.jobs)
            setRecordingJob(row.job, row.stateOk ? row.state : nullptr);
    }
}

void RecordingControl::setRecording(const onvif_Recording& recording, const onvif_RecordingInformation* info)
{
    appendRow(ui->tableRecording, recordingRowTexts(recording, info), tokenBytes(recording.RecordingToken));
}

void RecordingControl::setTrack(const onvif_TrackInformation& track)
{
    appendRow(ui->tableTrack, trackRowTexts(track), tokenBytes(track.TrackToken));
}

// The row and its configuration are added in one place to keep them in step: job row 2 belongs to
// jobConfigs_[2]. Adding job rows by another path would make the modify editor start from the
// wrong job.
void RecordingControl::setRecordingJob(const onvif_RecordingJob& job, const char* state)
{
    appendRow(ui->tableRecordingJob, jobRowTexts(job, state), tokenBytes(job.JobToken));
    jobConfigs_.push_back(job.JobConfiguration);
}

void RecordingControl::refreshRecordings()
{
    readTables(true, false);
}

void RecordingControl::refreshRecordingJobs()
{
    readTables(false, true);
}

void RecordingControl::refreshTracks(const QByteArray& recordingToken)
{
    // A newer request replaces the one under way instead of waiting for it, so no busy test is
    // needed here.
    trackCall_->cancelRead();
    ui->tableTrack->setRowCount(0);
    // Must be set before the answer can arrive, as the answer is checked against it. If the
    // operator moves from recording A to B while A is being read, this holds B, A's answer still
    // carries A, and its tracks are not shown under B.
    tracksFor_ = recordingToken;
    auto tracks = std::make_shared<std::vector<onvif_TrackInformation>>();
    trackCall_->start(DeviceCall::Read,
        [tracks, recordingToken](ONVIF_DEVICE_EX& working) {
            return readRecordingTracks(working.onvif_device, recordingToken, *tracks);
        },
        [this, tracks, recordingToken](bool ok, ONVIF_DEVICE_EX&) {
            // Tracks of a row that is no longer current are dropped.
            if (!ok || recordingToken != tracksFor_)
                return;
            ui->tableTrack->setRowCount(0);
            for (const onvif_TrackInformation& track : *tracks)
                setTrack(track);
            // Columns 2 and 3 are From and To.
            for (int column : {2, 3})
                ui->tableTrack->resizeColumnToContents(column);
        });
}

void RecordingControl::slotRecordingChanged(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    // An item that is no longer in the table has no row, so it counts as -1 just like a missing
    // one. The signal comes per cell: going from column 0 to column 3 in row 2 gives 2 and 2, and
    // the tracks are not read again.
    const int currentRow = current != nullptr && current->tableWidget() != nullptr ? current->row() : -1;
    const int previousRow = previous != nullptr && previous->tableWidget() != nullptr ? previous->row() : -1;
    if (currentRow >= 0 && currentRow == previousRow)
        return; // another cell of the same row
    // Needed when no row is current, since no new read follows then. With tracksFor_ cleared, a
    // late answer for the former recording no longer matches and the track table stays empty.
    trackCall_->cancelRead();
    tracksFor_.clear();
    ui->tableTrack->setRowCount(0);
    if (currentRow >= 0)
        refreshTracks(rowToken(ui->tableRecording, currentRow));
}

// Common path of the deletes and the job start and stop. The step builds and sends the request and
// returns false if it could not; then() runs after success alone and starts the read that shows
// the change.
void RecordingControl::sendChange(const char* what, const QByteArray& token,
    std::function<bool(ONVIF_DEVICE&)> step, std::function<void()> then)
{
    // The answer comes after this function has returned, so the name is copied instead of keeping
    // the caller's pointer.
    const QByteArray name(what);
    call_->start(DeviceCall::Write,
        [step](ONVIF_DEVICE_EX& working) {
            // Clears the reason left by an earlier request, which would otherwise end up in the
            // log line for this one.
            clearDeviceReason(working.onvif_device);
            return step(working.onvif_device);
        },
        [this, name, token, then](bool ok, ONVIF_DEVICE_EX& working) {
            if (ok) {
                then();
                return;
            }
            // Shown nowhere, as the table stays as it was; one line says why.
            log_ios_print(LL_WARN, "[RECORDER] %s: %s %s failed: %s\n", working.onvif_device.binfo.XAddr.host,
                name.constData(), token.constData(), deviceReason(working.onvif_device).toUtf8().constData());
        });
    // call_ is busy once the write has started, so this locks the commands until its end brings
    // them back.
    updateButtons();
}

void RecordingControl::slotRefreshRecording()
{
    refreshRecordings();
}

void RecordingControl::slotAddRecording()
{
    if (call_->busy())
        return;
    // Parameters left at their defaults, without a token, are what set this apart from
    // slotModifyRecording.
    RecordingParams params;
    AddRecording editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshRecordings();
}

void RecordingControl::slotModifyRecording()
{
    const int row = currentRow(ui->tableRecording);
    if (row < 0 || call_->busy())
        return;
    const QTableWidget* table = ui->tableRecording;
    RecordingParams params;
    // Status, Earliest and Latest (columns 2 to 4) are not handed on; the other cells go to the
    // editor as text. This slot sends nothing itself, it just reads the recordings again once the
    // editor is accepted.
    params.recordingToken = rowToken(table, row);
    params.sourceId = cellText(table, row, 1);
    params.name = cellText(table, row, 5);
    params.location = cellText(table, row, 6);
    params.description = cellText(table, row, 7);
    params.address = cellText(table, row, 8);
    params.content = cellText(table, row, 9);
    params.maxRetentionTime = cellText(table, row, 10);
    AddRecording editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshRecordings();
}

void RecordingControl::slotDeleteRecording()
{
    const int row = currentRow(ui->tableRecording);
    if (row < 0 || call_->busy())
        return;
    // Copied before the question is asked. The prompt runs an event loop, and the row number may
    // mean something else by the time it is answered.
    const QByteArray token = rowToken(ui->tableRecording, row);
    if (!Prompt::confirmDestructive(this, tr("Warning"),
            tr("Delete recording %1 on %2 and everything recorded in it?").arg(cellText(ui->tableRecording, row, 0), call_->caption())))
        return;
    // Jobs refer to recordings by token, so both tables are read again, not the recordings alone.
    sendChange("DeleteRecording", token,
        [token](ONVIF_DEVICE& device) {
            trc_DeleteRecording_REQ request;
            memset(&request, 0, sizeof(request));
            return copyTokenBytes(request.RecordingToken, token) && onvif_trc_DeleteRecording(&device, &request, nullptr) != 0;
        },
        [this] { readTables(true, true); });
}

void RecordingControl::slotRefreshTrack()
{
    // Goes through trackCall_, so it does not ask whether call_ is busy. Without a current
    // recording there is nothing to read.
    const int row = currentRow(ui->tableRecording);
    if (row >= 0)
        refreshTracks(rowToken(ui->tableRecording, row));
}

void RecordingControl::slotAddTrack()
{
    const int row = currentRow(ui->tableRecording);
    if (row < 0 || call_->busy())
        return;
    // The recording's token is fixed here and used again after the editor closes, so the tracks
    // read are those of the recording the editor worked on, whatever row is current by then.
    TrackParams params;
    params.recordingToken = rowToken(ui->tableRecording, row);
    AddTrack editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshTracks(params.recordingToken);
}

void RecordingControl::slotModifyTrack()
{
    const int row = currentRow(ui->tableRecording);
    const int trackRow = currentRow(ui->tableTrack);
    // A track is addressed by two tokens, its recording's and its own, so both tables need a
    // current row.
    if (row < 0 || trackRow < 0 || call_->busy())
        return;
    TrackParams params;
    params.recordingToken = rowToken(ui->tableRecording, row);
    params.trackToken = rowToken(ui->tableTrack, trackRow);
    params.trackType = cellText(ui->tableTrack, trackRow, 1);
    params.description = cellText(ui->tableTrack, trackRow, 4);
    AddTrack editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshTracks(params.recordingToken);
}

void RecordingControl::slotDeleteTrack()
{
    const int row = currentRow(ui->tableRecording);
    const int trackRow = currentRow(ui->tableTrack);
    if (row < 0 || trackRow < 0 || call_->busy())
        return;
    const QByteArray recording = rowToken(ui->tableRecording, row);
    const QByteArray track = rowToken(ui->tableTrack, trackRow);
    if (!Prompt::confirmDestructive(this, tr("Warning"),
            tr("Delete track %1 of recording %2 on %3 and its recorded data?")
                .arg(cellText(ui->tableTrack, trackRow, 0), cellText(ui->tableRecording, row, 0), call_->caption())))
        return;
    // The joined form, such as rec1/track2, is for the log line only. The request gets the two
    // tokens separately, and is not sent unless both could be copied.
    sendChange("DeleteTrack", recording + '/' + track,
        [recording, track](ONVIF_DEVICE& device) {
            trc_DeleteTrack_REQ request;
            memset(&request, 0, sizeof(request));
            return copyTokenBytes(request.RecordingToken, recording) && copyTokenBytes(request.TrackToken, track)
                && onvif_trc_DeleteTrack(&device, &request, nullptr) != 0;
        },
        [this, recording] { refreshTracks(recording); });
}

void RecordingControl::slotRefreshRecordingJob()
{
    refreshRecordingJobs();
}

void RecordingControl::slotAddRecordingJob()
{
    if (call_->busy())
        return;
    RecordingJobParams params;
    AddRecordingJob editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshRecordingJobs();
}

void RecordingControl::slotModifyRecordingJob()
{
    const int row = currentRow(ui->tableRecordingJob);
    if (row < 0 || call_->busy())
        return;
    const QTableWidget* table = ui->tableRecordingJob;
    RecordingJobParams params;
    params.jobToken = rowToken(table, row);
    params.mode = cellText(table, row, 3);
    bool isNumber = false;
    // Base 10 is forced, so "010" is ten. An empty, missing or non-numeric cell gives 0, while "7"
    // gives 7.
    params.priority = cellText(table, row, 4).toInt(&isNumber, 10);
    if (!isNumber)
        params.priority = 0;
    params.sourceType = cellText(table, row, 6);
    // Both tokens come from the configuration as read, not from cells 1 and 5. The bounds test
    // covers a row without a stored configuration: the editor then opens with those fields at
    // their defaults. Of several sources, the first one's token is passed, and with a count of 0
    // none is, as Source[0] would hold nothing read.
    if (row < int(jobConfigs_.size())) {
        const onvif_RecordingJobConfiguration& config = jobConfigs_[size_t(row)];
        params.lastRead = config;
        params.recordingToken = tokenBytes(config.RecordingToken);
        if (config.SourceCount > 0)
            params.sourceToken = tokenBytes(config.Source[0].SourceToken.Token);
    }
    AddRecordingJob editor(device_, params, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(editor) == QDialog::Accepted)
        refreshRecordingJobs();
}

void RecordingControl::slotDeleteRecordingJob()
{
    const int row = currentRow(ui->tableRecordingJob);
    if (row < 0 || call_->busy())
        return;
    const QByteArray token = rowToken(ui->tableRecordingJob, row);
    // The camera stops recording for the job.
    if (!Prompt::confirmDestructive(this, tr("Warning"),
            tr("Delete recording job %1 on %2?").arg(cellText(ui->tableRecordingJob, row, 0), call_->caption())))
        return;
    // Deleting a job changes no row of the recordings table, so only the jobs are asked for again.
    sendChange("DeleteRecordingJob", token,
        [token](ONVIF_DEVICE& device) {
            trc_DeleteRecordingJob_REQ request;
            memset(&request, 0, sizeof(request));
            return copyTokenBytes(request.JobToken, token) && onvif_trc_DeleteRecordingJob(&device, &request, nullptr) != 0;
        },
        [this] { refreshRecordingJobs(); });
}

namespace {

// Runs as the step of sendChange for both start and stop, which differ just in the mode text.
// False means that the token did not fit the request or that the device call failed.
bool setJobMode(ONVIF_DEVICE& device, const QByteArray& token, const char* mode)
{
    trc_SetRecordingJobMode_REQ request;
    memset(&request, 0, sizeof(request));
    if (!copyTokenBytes(request.JobToken, token))
        return false;
    // One byte less than the field is copied, and the memset left the last one zero, so the text
    // stays terminated at any length.
    strncpy(request.Mode, mode, sizeof(request.Mode) - 1);
    return onvif_trc_SetRecordingJobMode(&device, &request, nullptr) != 0;
}

} // namespace

void RecordingControl::slotStartRecordingJob()
{
    const int row = currentRow(ui->tableRecordingJob);
    if (row < 0 || call_->busy())
        return;
    const QByteArray token = rowToken(ui->tableRecordingJob, row);
    // The row is not changed by hand. Its new state appears when the jobs are read after the
    // device has accepted the mode.
    sendChange("start of job", token, [token](ONVIF_DEVICE& device) { return setJobMode(device, token, "Active"); },
        [this] { refreshRecordingJobs(); });
}

void RecordingControl::slotStopRecordingJob()
{
    const int row = currentRow(ui->tableRecordingJob);
    if (row < 0 || call_->busy())
        return;
    const QByteArray token = rowToken(ui->tableRecordingJob, row);
    // Works like the start, with "Idle" as the mode. The job itself stays on the device and can be
    // started again, so no confirmation is asked, unlike for a delete.
    sendChange("stop of job", token, [token](ONVIF_DEVICE& device) { return setJobMode(device, token, "Idle"); },
        [this] { refreshRecordingJobs(); });
}
