// The Local recordings dialog.
#include "ui/live/local_recordings_dialog.h"

#include "app/live_diagnostics.h"
#include "app/live_workspace.h"
#include "app/thread_hand_off.h"
#include "ui/kit/prompt.h"
#include "ui/live/live_recording_controls.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_LocalRecordingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>

namespace {

// Shows how full the recording volume is, lists the tiles that can record, and passes the
// operator's commands on to LiveRecordingControls. Two timers started in the constructor drive it:
// one measures the disk in a pool job whose result returns through qApp to showDiskUsage, the
// other rebuilds or updates the table. rows_ runs parallel to the table rows, so a selected row
// leads back to its tile. The command handlers change state through the controls or the tile, then
// refresh the table and disk figures instead of editing the labels themselves. shared_ holds the
// busy flag, which admits one measurement at a time, and the folder path used by the Open folder
// button.
QString dataSize(qint64 bytes)
{
    // Units step by 1024 and the number follows the default locale: 1536 bytes reads "1.50 KiB" in
    // an English one.
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

void warn(QWidget* parent, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = LocalRecordingsDialog::tr("Local recordings");
    request.text = text;
    // The text can be a recording status built elsewhere, so characters such as < must appear as
    // they are and not be read as markup.
    request.textFormat = Qt::PlainText;
    Prompt::message(parent, request);
}

} // namespace

LocalRecordingsDialog::LocalRecordingsDialog(LiveRecordingControls* controls, QWidget* parent)
    : DialogTitleBar(parent, Qt::Dialog),
      ui(new Ui_LocalRecordingsDialog),
      controls_(controls),
      shared_(std::make_shared<Shared>())
{
    ui->setupUi(this);
    // Closing destroys the dialog, so work that can finish later has to check that it still
    // exists, as the disk job does with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(750, 430);
    ui->barVolumeUsage->setVisible(false);

    QTableWidget* table = ui->tableTiles;
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({tr("Camera / channel"), tr("Profile"), tr("Recording status")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    ui->verticalLayout->setStretchFactor(table, 1);

    // The storage editors are filled once, here. Later edits stay in the two fields until
    // applyStorageSettings runs, and the periodic refreshes leave them alone.
    const LocalRecordingStorage::Policy policy = controls_->storagePolicy();
    ui->checkFifo->setChecked(policy.fifo);
    ui->spinMaxUsage->setValue(policy.maxUsedPercent);

    // The strip's widgets can be null, so each one is tested before its text or state is used.
    const LiveRecordingControls::RecordingStripButtons strip = controls_->recordingStripButtons();
    if (strip.recordAll != nullptr)
        ui->btnRecordAll->setToolTip(strip.recordAll->toolTip());
    const struct {
        QCheckBox* box;
        QCheckBox* stripBox;
    } switches[] = {{ui->checkAutoRec, strip.autoRec}, {ui->checkRecOnMotion, strip.recOnMotion}};
    for (const auto& s : switches) {
        if (s.stripBox == nullptr) {
            s.box->setVisible(false);
            continue;
        }
        s.box->setText(s.stripBox->text());
        s.box->setToolTip(s.stripBox->toolTip());
        // The state is copied before the signals are connected, so opening the dialog does not
        // drive the strip's switch.
        s.box->setChecked(s.stripBox->isChecked());
        QCheckBox* stripBox = s.stripBox;
        QCheckBox* box = s.box;
        connect(box, &QCheckBox::toggled, this, [stripBox](bool on) { stripBox->setChecked(on); });
        // Using box as the context object ends this connection when the dialog's check box is
        // destroyed, while the strip's box lives on. The blocker keeps box from emitting toggled,
        // so a change that came from the strip is not sent back to it.
        connect(stripBox, &QCheckBox::toggled, box, [box](bool on) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        });
    }

    openFolderButton_ = ui->buttonBox->addButton(tr("Open folder"), QDialogButtonBox::ActionRole);
    openFolderButton_->setEnabled(false);
    timelineButton_ = ui->buttonBox->addButton(tr("Recording timeline\u2026"), QDialogButtonBox::ActionRole);
    refreshButton_ = ui->buttonBox->addButton(tr("Refresh disk space"), QDialogButtonBox::ActionRole);
    deleteButton_ = ui->buttonBox->addButton(tr("Delete local recordings\u2026"), QDialogButtonBox::DestructiveRole);
    deleteButton_->setToolTip(tr("Permanently delete finished Vextora recordings after confirmation. Active "
                                 "recordings and exports are not removed."));

    connect(ui->btnSelected, &QPushButton::clicked, this, &LocalRecordingsDialog::toggleSelected);
    connect(ui->btnRecordAll, &QPushButton::clicked, this, &LocalRecordingsDialog::recordAll);
    connect(ui->btnStopAll, &QPushButton::clicked, this, &LocalRecordingsDialog::stopAll);
    connect(ui->btnApplyStorage, &QPushButton::clicked, this, &LocalRecordingsDialog::applyStorageSettings);
    connect(table, &QTableWidget::itemSelectionChanged, this, &LocalRecordingsDialog::updateSelectionButton);
    connect(openFolderButton_, &QPushButton::clicked, this, &LocalRecordingsDialog::openFolder);
    connect(timelineButton_, &QPushButton::clicked, controls_, &LiveRecordingControls::localArchiveTimelineRequested);
    connect(refreshButton_, &QPushButton::clicked, this, &LocalRecordingsDialog::refreshDiskUsage);
    connect(deleteButton_, &QPushButton::clicked, this,
        [this] { controls_->deleteLocalRecordings(this, deleteButton_, refreshButton_); });
    // The box's reject button leads to close(), which also triggers the deletion set by
    // WA_DeleteOnClose. The action buttons added above have other roles and leave the dialog open.
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);

    const RecordingControlsTiming& timing = controls_->recordingTiming();
    connect(&diskTimer_, &QTimer::timeout, this, &LocalRecordingsDialog::refreshDiskUsage);
    connect(&tableTimer_, &QTimer::timeout, this, &LocalRecordingsDialog::refreshTable);
    diskTimer_.start(timing.dialogDiskMs);
    tableTimer_.start(timing.dialogTableMs);

    // The timers first fire after a full interval, so both refreshes run once now to fill the
    // dialog. They use the buttons created above and must stay after them.
    refreshDiskUsage();
    refreshTable();
}

// Defaulted here because the header only forward-declares Ui_LocalRecordingsDialog, and unique_ptr
// needs the complete type to delete it.
LocalRecordingsDialog::~LocalRecordingsDialog() = default;

bool LocalRecordingsDialog::diskUsageBusy() const
{
    return shared_->busy;
}

QString LocalRecordingsDialog::openFolderPath() const
{
    return shared_->openFolderPath;
}

QString LocalRecordingsDialog::volumeText(const LocalRecordingStorage::VolumeSnapshot& s)
{
    // A total of zero or less means there are no figures, so no percentage or size is formatted
    // from it.
    if (s.totalBytes <= 0)
        return tr("Disk usage is unavailable. Check the recording folder in System settings.");
    // The first arg() fills %1 with the number; the two-string arg() then fills %2 and %3 in one
    // pass. With 42 percent used the line starts "Disk used: 42%".
    QString text = tr("Disk used: %1% \u00B7 Free: %2 of %3")
                       .arg(s.usedPercent)
                       .arg(dataSize(s.freeBytes), dataSize(s.totalBytes));
    // At most one of these three suffixes appears, and read-only outranks the threshold, which
    // outranks the headroom. The missing-folder suffix is independent and can follow any of them.
    if (s.readOnly)
        text += tr(" \u00B7 Read-only volume");
    else if (s.thresholdReached)
        text += tr(" \u00B7 FIFO threshold reached");
    else if (s.fifo)
        text += tr(" \u00B7 %1 available before FIFO").arg(dataSize(s.headroomBytes));
    if (s.configuredFolderMissing)
        text += tr(" \u00B7 Configured folder unavailable; showing the default recording volume");
    return text;
}

void LocalRecordingsDialog::refreshDiskUsage()
{
    // Timer ticks and commands that arrive during a measurement are dropped, not queued. If the
    // policy changed meanwhile, showDiskUsage notices and measures again.
    if (shared_->busy)
        return;
    shared_->busy = true;
    refreshButton_->setEnabled(false);
    // Policy and volume reader are fetched before the hand-off and captured by value, so the pool
    // job never touches controls_ or the widgets.
    const LocalRecordingStorage::Policy policy = controls_->storagePolicy();
    const LocalRecordingStorage::VolumeReader volume = controls_->recordingTiming().volume;
    const QPointer<LocalRecordingsDialog> dialog(this);
    handOffToPool([dialog, policy, volume] {
        const LocalRecordingStorage::VolumeSnapshot snapshot
            = LocalRecordingStorage::measureVolume(policy, LocalRecordingStorage::volumeFolders(), volume);
        // The pointer is tested inside the callback given to qApp, not in the pool job, because
        // the dialog may be closed at any moment before the result arrives.
        handOffTo(qApp, [dialog, snapshot] {
            if (!dialog.isNull())
                dialog->showDiskUsage(snapshot);
        });
    });
}

void LocalRecordingsDialog::showDiskUsage(const LocalRecordingStorage::VolumeSnapshot& snapshot)
{
    // Both lines must come before the policy check: refreshDiskUsage returns at once while busy is
    // set, and click() does nothing on a disabled button.
    shared_->busy = false;
    refreshButton_->setEnabled(true);
    const LocalRecordingStorage::Policy current = controls_->storagePolicy();
    // The snapshot carries the policy it was measured with. If it says 80 percent and the current
    // limit is 70, its threshold and headroom no longer apply, so nothing of it is displayed.
    if (snapshot.fifo != current.fifo || snapshot.maxUsedPercent != current.maxUsedPercent) {
        // Measured with a policy changed since: measure again with the current one.
        refreshButton_->click();
        return;
    }
    ui->labelFolder->setText(snapshot.reportFolder.isEmpty()
            ? tr("Recording folder is not available.")
            : tr("Folder: %1").arg(QDir::toNativeSeparators(snapshot.reportFolder)));
    // The label may name a folder that was not resolved, but the path is kept and the button
    // enabled only for a resolved one.
    shared_->openFolderPath = snapshot.resolved ? snapshot.reportFolder : QString();
    openFolderButton_->setEnabled(snapshot.resolved);
    QProgressBar* bar = ui->barVolumeUsage;
    bar->setVisible(snapshot.totalBytes > 0);
    ui->labelVolume->setText(volumeText(snapshot));
    if (snapshot.totalBytes > 0) {
        bar->setValue(snapshot.usedPercent);
        const bool warning = snapshot.readOnly || snapshot.thresholdReached || snapshot.configuredFolderMissing;
        // Style sheet rules that depend on a property are evaluated when the widget is polished,
        // so a new value needs unpolish and polish to show. Doing it only on a change avoids
        // restyling at each tick. An unset property reads as false.
        if (bar->property("warning").toBool() != warning) {
            bar->setProperty("warning", warning);
            bar->style()->unpolish(bar);
            bar->style()->polish(bar);
            bar->update();
        }
    }
    emit diskUsageShown();
}

VideoWidget* LocalRecordingsDialog::currentTile() const
{
    // The current row is -1 when nothing is selected. A row within range can still give null,
    // since the QPointer clears itself when its tile is destroyed.
    const int row = ui->tableTiles->currentRow();
    if (row < 0 || row >= rows_.size())
        return nullptr;
    return rows_.at(row).data();
}

void LocalRecordingsDialog::refreshTable()
{
    QTableWidget* table = ui->tableTiles;
    WidgetManager* wall = controls_->wall();
    // Must be read before rows_ is rebuilt, because currentTile() looks the tile up through the
    // old rows.
    VideoWidget* remembered = currentTile();
    const QList<VideoWidget*> tiles = wall->localRecordingTiles();
    // Order counts as well as membership. A destroyed tile leaves a null in rows_ that differs
    // from the live pointer at that position, so it also causes a rebuild.
    bool changed = tiles.size() != rows_.size();
    for (int i = 0; !changed && i < tiles.size(); ++i)
        changed = rows_.at(i).data() != tiles.at(i);
    if (changed) {
        // Keeps itemSelectionChanged from firing while rows and selection are half rebuilt;
        // updateSelectionButton runs at the end of this method instead.
        const QSignalBlocker blocker(table);
        rows_.clear();
        for (VideoWidget* tile : tiles)
            rows_.append(tile);
        table->setRowCount(int(tiles.size()));
        if (!tiles.isEmpty()) {
            // The selection follows the tile, not the row number. If B is selected in A, B, C and
            // A disappears, B is now at index 0 and stays selected. If B itself disappears, the
            // first row is selected.
            const int row = remembered != nullptr ? int(tiles.indexOf(remembered)) : -1;
            table->setCurrentCell(row >= 0 ? row : 0, 0);
            table->selectRow(row >= 0 ? row : 0);
        }
    }

    const QList<LiveRecordingControls::RecordingJob>& queue = controls_->recordingStartQueue();
    const LiveRecordingControls::RecordingStripButtons strip = controls_->recordingStripButtons();
    const bool recOnMotion = strip.recOnMotion != nullptr && strip.recOnMotion->isChecked();
    int recording = 0;
    for (int row = 0; row < rows_.size(); ++row) {
        VideoWidget* tile = rows_.at(row).data();
        if (tile == nullptr)
            continue;
        QString name = tile->source().shown.channelCaption;
        if (name.isEmpty()) {
            // A tile without a caption is named by its place on the wall, counted from one: index
            // 2 gives "Tile 3". A tile not found there is called hidden.
            int position = -1;
            for (int i = 0; i < wall->getWidgetNums() && position < 0; ++i) {
                if (wall->getWidget(i) == tile)
                    position = i;
            }
            name = position >= 0 ? tr("Tile %1").arg(position + 1) : tr("Hidden tile");
        }
        if (tile->recording().isRecordingLocally())
            recording++;
        bool queued = false;
        for (const LiveRecordingControls::RecordingJob& job : queue) {
            // A queue entry counts only for the generation of the tile it was made for, and not
            // once the user has stopped the tile or it has an error; otherwise the tile's own
            // status is shown.
            if (job.tile.data() == tile && job.generation == qint64(tile->generation())
                && !tile->recording().stoppedByUser() && tile->recording().error().isEmpty()) {
                queued = true;
                break;
            }
        }
        QString status = queued ? tr("Queued") : tile->recording().status();
        // The motion text replaces the tile's status only when nothing more specific applies: not
        // queued, not in progress, no error, and motion recording not yet enabled on the tile.
        if (!queued && recOnMotion && !tile->recording().inProgress() && !tile->recording().hasError()
            && !tile->recording().motionEnabled()) {
            const LiveWorkspace::Channel channel = tile->workspaceChannel();
            if (channel.isValid()) {
                status = controls_->motionRecordingStatus().value(LiveDiagnostics::cameraKey(channel.key()),
                    tr("Waiting for motion setup"));
            } else {
                status = tr("Motion recording requires an ONVIF channel");
            }
        }
        const QString texts[] = {name, tile->liveMediaProfile(), status};
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* item = table->item(row, column);
            // Rows added by setRowCount have no items until they are created here. Existing items
            // are reused and written only when the text differs, so an unchanged row is left
            // untouched at each tick.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table->setItem(row, column, item);
            }
            if (item->text() != texts[column]) {
                item->setText(texts[column]);
                item->setToolTip(texts[column]);
            }
        }
    }

    ui->labelSummary->setText(rows_.isEmpty()
            ? tr("Open a LAN camera in Live view to record it.")
            : tr("Recording: %1 \u00B7 Queued: %2").arg(recording).arg(queue.size()));
    ui->btnRecordAll->setEnabled(strip.recordAll != nullptr && strip.recordAll->isEnabled());
    ui->btnStopAll->setEnabled(strip.stopAll != nullptr && strip.stopAll->isEnabled());
    // A storage warning takes the place of the FIFO note, whichever way FIFO is set.
    const QString warning = controls_->storageWarning();
    if (!warning.isEmpty())
        ui->labelFifoNote->setText(warning);
    else if (controls_->storagePolicy().fifo)
        ui->labelFifoNote->setText(
            tr("FIFO applies only to new recordings in the managed archive; it uses overall volume usage."));
    else
        ui->labelFifoNote->setText(tr("FIFO is off. Existing files are not removed automatically."));
    // Needed even when the rows are unchanged, since a recording can start or stop without any
    // selection change.
    updateSelectionButton();
}

void LocalRecordingsDialog::updateSelectionButton()
{
    const VideoWidget* tile = currentTile();
    // Stopping is offered whenever the selected tile is in progress. Starting also needs
    // canStartNow(), and with no tile the button reads "Start selected" and is disabled.
    if (tile != nullptr && tile->recording().inProgress()) {
        ui->btnSelected->setText(tr("Stop selected"));
        ui->btnSelected->setEnabled(true);
        return;
    }
    ui->btnSelected->setText(tr("Start selected"));
    ui->btnSelected->setEnabled(tile != nullptr && tile->recording().canStartNow());
}

void LocalRecordingsDialog::toggleSelected()
{
    if (VideoWidget* tile = currentTile()) {
        // The direction comes from the tile's state at the click, not from the button text, which
        // may lag until the next table refresh.
        const bool wasRecording = tile->recording().inProgress();
        if (!tile->recording().setLocal(!wasRecording, false))
            warn(this, tile->recording().status());
    }
    controls_->refreshRecordingControls();
    refreshTable();
    refreshDiskUsage();
}

void LocalRecordingsDialog::recordAll()
{
    controls_->enqueueLocalRecordings(false);
    refreshTable();
    refreshDiskUsage();
}

void LocalRecordingsDialog::stopAll()
{
    controls_->stopAllLocalRecordings();
    refreshTable();
    refreshDiskUsage();
}

void LocalRecordingsDialog::openFolder()
{
    const QString path = shared_->openFolderPath;
    // An empty path skips the open call and goes straight to the warning, as does a failed open.
    if (!path.isEmpty() && Prompt::openUrl(QUrl::fromLocalFile(path)))
        return;
    warn(this, tr("Could not open the recording folder."));
}

void LocalRecordingsDialog::applyStorageSettings()
{
    const bool fifo = ui->checkFifo->isChecked();
    const int percent = ui->spinMaxUsage->value();
    const LocalRecordingStorage::Policy cached = controls_->storagePolicy();
    // Asks only when the change lets cleanup delete more: FIFO being switched on, or its limit
    // lowered. Going from 90 to 80 percent asks; 80 to 90, or switching FIFO off, does not.
    if (fifo && (!cached.fifo || percent < cached.maxUsedPercent)) {
        PromptRequest request;
        request.icon = QMessageBox::Question;
        request.title = tr("Enable FIFO cleanup");
        request.text = tr("When the disk reaches the limit, Vextora permanently removes its oldest finished files "
                          "from Vextora-Live-Archive. Files outside that folder, ongoing recordings and older "
                          "unmanaged recordings are not removed. Continue?");
        request.textFormat = Qt::PlainText;
        request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Cancel;
        // Anything but Yes leaves the stored policy as it was; the edited values remain in the
        // fields.
        if (Prompt::message(this, request) != QMessageBox::Yes)
            return;
    }
    controls_->applyStoragePolicy({fifo, percent});
    // The old path is withdrawn until a measurement made with the new policy supplies one. If a
    // job is already running, the refresh below does nothing and that job's result is rejected by
    // the policy check in showDiskUsage.
    shared_->openFolderPath.clear();
    openFolderButton_->setEnabled(false);
    refreshDiskUsage();
    refreshTable();
}
