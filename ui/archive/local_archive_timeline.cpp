/*
 * Runs the local playback window: it scans a day's recordings, shows one camera's share in a
 * table, ruler and player, and exports a selected range. Scan and export run in the pool and hand
 * their results back through the application object. Both share cancelFlag: a new job installs a
 * new flag, and a result whose flag is no longer the current one is dropped. A finished scan goes
 * through applyScan() to showCamera(), which fills the views and sets the range. Range changes end
 * in updateSelection(), which works out exportSegments, the input of startExport().
 */
#include "ui/archive/local_archive_timeline.h"

#include "app/thread_hand_off.h"
#include "archive/local_archive_day_scan.h"
#include "archive/local_clip_export_text.h"
#include "archive/local_recording_roots.h"
#include "ui/archive/local_archive_playback.h"
#include "ui/archive/local_archive_ruler.h"
#include "ui/kit/prompt_new_file.h"
#include "ui/kit/window_placement.h"

#include "ui_LocalArchiveTimeline.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QStandardItemModel>

#include <algorithm>

using LocalRecordingCatalog::Segment;

namespace {

// Asks Qt for the day's start instead of adding 24 hours, since a day with a clock change can be
// 23 or 25 hours long.
qint64 localDayStart(const QDate& date)
{
    return date.startOfDay().toMSecsSinceEpoch();
}

// Adds the date when the time falls on another day than the one shown, such as a recording that
// began before midnight. The table takes ownership of the item.
QTableWidgetItem* timeItem(qint64 ms, const QDate& day)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    auto* item = new QTableWidgetItem(at.toString(at.date() == day ? "HH:mm:ss" : "dd MMM HH:mm:ss"));
    item->setToolTip(at.toString("dd MMM yyyy  HH:mm:ss.zzz"));
    return item;
}

} // namespace

LocalArchiveTimeline::LocalArchiveTimeline(QWidget* parent, QStringList keys)
    : QDialog(parent), ui(std::make_unique<Ui::LocalArchiveTimeline>()), cancelFlag(std::make_shared<std::atomic<bool>>(false)),
      cameraKeys(std::move(keys)), roots([] { return LocalRecordingStorage::recordingRootsForPlayback(); })
{
    // The window deletes itself on close, so it has to be created with new, and jobs may outlive
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ruler = ui->ruler;
    playback = ui->playback;
    ruler->setObjectName(QStringLiteral("archiveTimeline"));
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 2);
    ui->dateEdit->setDate(QDate::currentDate());
    ui->recordingsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->recordingsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const struct {
        const char* text;
        qint64 span;
    } zooms[] = {{QT_TRANSLATE_NOOP("LocalArchiveTimeline", "Day"), 0},
                 {QT_TRANSLATE_NOOP("LocalArchiveTimeline", "1 hour"), 3600000},
                 {QT_TRANSLATE_NOOP("LocalArchiveTimeline", "10 minutes"), 600000},
                 {QT_TRANSLATE_NOOP("LocalArchiveTimeline", "1 minute"), 60000}};
    // The item data is the visible span in ms; 0 stands for the whole day.
    for (const auto& zoom : zooms)
        ui->zoomCombo->addItem(QCoreApplication::translate("LocalArchiveTimeline", zoom.text), zoom.span);
    // Date and zoom are set before their signals are connected, so the constructor runs a single
    // scan, the one at its end.
    ui->zoomCombo->setCurrentIndex(2);

    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->refreshButton, &QPushButton::clicked, this, [this] { scan(); });
    connect(ui->dateEdit, &QDateEdit::dateChanged, this, [this](QDate) { scan(); });
    connect(ui->cameraCombo, &QComboBox::currentIndexChanged, this, [this](int) { showCamera(); });
    // Unlike currentIndexChanged, activated is sent only for a choice by the user. Such a choice
    // ends the preference for the cameras the window was opened with; the placeholder entry has no
    // key and leaves it in place.
    connect(ui->cameraCombo, &QComboBox::activated, this, [this](int index) {
        if (!ui->cameraCombo->itemData(index).toString().isEmpty())
            cameraKeys.clear();
    });
    connect(ui->zoomCombo, &QComboBox::currentIndexChanged, this, [this](int) { updateZoom(); });
    connect(ui->cancelExportButton, &QPushButton::clicked, this, [this] {
        // Only raises the flag. The controls stay locked until the worker returns and
        // finishExport() runs.
        cancelFlag->store(true);
        ui->cancelExportButton->setEnabled(false);
        ui->statusLabel->setText(tr("Cancelling export…"));
    });
    connect(ui->fromEdit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime&) { updateSelection(); });
    connect(ui->toEdit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime&) { updateSelection(); });
    ruler->onSelect = [this](qint64 from, qint64 to) { setRange(from, to); };
    ruler->onPlay = [this](qint64 t) { playback->seekWall(t, true, true); };
    connect(ui->recordingsTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Moving between columns of the same row must not overwrite a range the user has set. The
        // range is clipped to the day, as a recording may cross midnight.
        if (row >= 0 && row != previous && row < ruler->segments.size()) {
            const Segment& s = ruler->segments[row];
            setRange(std::max(ruler->dayStartMs, s.startUtcMs), std::min(s.startUtcMs + s.durationMs, ruler->dayEndMs));
        }
    });
    auto playRow = [this](int row) {
        if (row >= 0 && row < ruler->segments.size())
            playback->seekWall(std::max(ruler->dayStartMs, ruler->segments[row].startUtcMs), true, true);
    };
    connect(ui->recordingsTable, &QTableWidget::cellClicked, this, [playRow](int row, int) { playRow(row); });
    // Covers activation from the keyboard, which sends no cellClicked.
    connect(ui->recordingsTable, &QTableWidget::itemActivated, this,
            [playRow](QTableWidgetItem* item) { playRow(item->row()); });
    playback->onPosition = [this](qint64 p) { playbackMoved(p); };
    connect(ui->markInButton, &QPushButton::clicked, this, [this] {
        if (exporting)
            return;
        const qint64 p = playback->currentWallMs;
        // Marking in behind the current end moves the end along, so the range never runs
        // backwards: 10:00 to 10:05 marked in at 10:07 becomes 10:07 to 10:07. Marking out mirrors
        // this.
        setRange(p, std::max(ruler->selectionEndMs, p));
    });
    connect(ui->markOutButton, &QPushButton::clicked, this, [this] {
        if (exporting)
            return;
        const qint64 p = playback->currentWallMs;
        setRange(std::min(p, ruler->selectionStartMs), p);
    });
    connect(ui->exportButton, &QPushButton::clicked, this, [this] { startExport(); });
    scan();
}

LocalArchiveTimeline::~LocalArchiveTimeline()
{
    // Workers hold their own reference to the flag, so they can still read it after the window is
    // gone.
    cancelFlag->store(true);
}

QString LocalArchiveTimeline::currentCamera() const
{
    return ui->cameraCombo->currentData().toString();
}

void LocalArchiveTimeline::scan()
{
    // The running job holds this flag object, so it must be raised before a new one takes its
    // place below.
    cancelFlag->store(true);
    ruler->dayStartMs = localDayStart(ui->dateEdit->date());
    ruler->dayEndMs = localDayStart(ui->dateEdit->date().addDays(1));
    daySegments.clear();
    scanning = true;
    const QString remembered = currentCamera();
    // With daySegments empty this clears the table, ruler and player, so nothing of the previous
    // day can be played or exported during the scan. The combo box keeps its entries until
    // applyScan().
    showCamera();
    ui->statusLabel->setText(tr("Reading local recordings…"));
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    QPointer<LocalArchiveTimeline> window(this);
    auto flag = cancelFlag;
    // Folders and day limits are read here and copied into the job, so the worker touches no
    // widget.
    const QStringList folders = roots ? roots() : QStringList();
    const qint64 dayStart = ruler->dayStartMs;
    const qint64 dayEnd = ruler->dayEndMs;
    handOffToPool([window, flag, folders, dayStart, dayEnd, remembered] {
        QList<Segment> list = LocalArchiveDayScan::scan(folders, dayStart, dayEnd, *flag);
        if (flag->load())
            return;
        handOffTo(QCoreApplication::instance(), [window, flag, remembered, list] {
            // The window may have been closed, or a newer scan may have replaced the flag, while
            // this result was on its way.
            if (window.isNull() || flag->load() || window->cancelFlag != flag)
                return;
            window->applyScan(remembered, list);
        });
    });
}

// Rebuilds the camera list from a finished scan and picks the camera to show. scanning is reset
// first, because updateSelection(), reached through showCamera(), keeps the export button off and
// the status text unchanged while it is set.
void LocalArchiveTimeline::applyScan(const QString& rememberedKey, const QList<Segment>& list)
{
    scanning = false;
    daySegments = list;
    QMap<QString, QString> labels;
    // One entry per camera key; if a camera's name differs between recordings, the last one in the
    // list is used.
    for (const Segment& s : list)
        labels[s.camera] = s.name.isEmpty() ? tr("Camera %1").arg(s.camera.left(8)) : s.name;
    {
        // Clearing and filling the box would otherwise run showCamera() on half-built lists. It is
        // called once after the block instead.
        const QSignalBlocker block(ui->cameraCombo);
        ui->cameraCombo->clear();
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            ui->cameraCombo->addItem(it.value(), it.key());
        // Sorted before the lookups, because sorting moves the rows and would make an index found
        // earlier point to another camera.
        ui->cameraCombo->model()->sort(0);
        int chosen = -1;
        if (!cameraKeys.isEmpty()) {
            // The first requested key that has recordings wins, so the order of cameraKeys is a
            // priority.
            for (const QString& key : cameraKeys) {
                chosen = ui->cameraCombo->findData(key, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (chosen >= 0)
                    break;
            }
            if (chosen < 0 && !list.isEmpty()) {
                // The placeholder has no data, so currentCamera() is empty and no recordings are
                // shown, rather than those of a camera nobody asked for.
                ui->cameraCombo->insertItem(0, tr("Selected camera has no recordings on this date"));
                chosen = 0;
            }
        } else {
            chosen = ui->cameraCombo->findData(rememberedKey, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (chosen < 0 && ui->cameraCombo->count() > 0)
                chosen = 0;
        }
        ui->cameraCombo->setCurrentIndex(chosen);
    }
    showCamera();
}

// Shows the recordings of the chosen camera. Table row n is ruler->segments[n], which the row
// handlers rely on, and the order of the scan is kept.
void LocalArchiveTimeline::showCamera()
{
    const QString key = currentCamera();
    ruler->segments.clear();
    if (!key.isEmpty()) {
        for (const Segment& s : daySegments)
            if (s.camera == key)
                ruler->segments.append(s);
    }
    const QDate day = ui->dateEdit->date();
    {
        QTableWidget* table = ui->recordingsTable;
        // Keeps setCurrentCell() from setting the range through currentCellChanged; the range is
        // set at the end, once the player and the view are up to date.
        const QSignalBlocker block(table);
        table->clearContents();
        table->setRowCount(int(ruler->segments.size()));
        table->setCurrentCell(-1, -1);
        for (int row = 0; row < ruler->segments.size(); ++row) {
            const Segment& s = ruler->segments[row];
            table->setItem(row, 0, timeItem(s.startUtcMs, day));
            table->setItem(row, 1, timeItem(s.startUtcMs + s.durationMs, day));
            table->setItem(row, 2, new QTableWidgetItem(s.audio ? tr("Available") : tr("No audio")));
        }
        if (table->rowCount() > 0)
            table->setCurrentCell(0, 0);
    }
    // Must come before updateZoom(), which centres the view on the player's position, now the
    // start of the new first recording.
    playback->setSegments(ruler->segments);
    updateZoom();
    if (ruler->segments.isEmpty()) {
        setRange(ruler->dayStartMs, ruler->dayStartMs);
    } else {
        const Segment& first = ruler->segments.first();
        setRange(std::max(ruler->dayStartMs, first.startUtcMs),
                 std::min(first.startUtcMs + first.durationMs, ruler->dayEndMs));
    }
}

// Shows span ms around centre, shifted where needed to stay inside the day. A 10 minute view
// around 00:02 becomes 00:00 to 00:10, and one around 23:58 becomes 23:50 to 24:00. A span of 0,
// or one longer than the day, shows the whole day.
void LocalArchiveTimeline::recentre(qint64 centre, qint64 span)
{
    const qint64 dayLength = ruler->dayEndMs - ruler->dayStartMs;
    if (span <= 0 || span > dayLength)
        span = dayLength;
    if (dayLength <= 0) {
        ruler->viewStartMs = ruler->dayStartMs;
        ruler->viewEndMs = ruler->dayStartMs + dayLength;
    } else {
        const qint64 start = std::max(ruler->dayStartMs, std::min(ruler->dayEndMs - span, centre - span / 2));
        ruler->viewStartMs = start;
        ruler->viewEndMs = start + span;
    }
    ruler->update();
}

void LocalArchiveTimeline::updateZoom()
{
    const qint64 centre = playback->currentWallMs > 0 ? playback->currentWallMs : ruler->dayStartMs;
    // Stored as chosen, so 0 remains the sign for the day view, which playbackMoved() never
    // recentres.
    ruler->spanMs = ui->zoomCombo->currentData().toLongLong();
    recentre(centre, ruler->spanMs);
}

void LocalArchiveTimeline::playbackMoved(qint64 p)
{
    ruler->playheadMs = p;
    // The view follows the playhead once it leaves the visible span, but not during a press:
    // moving the axis under the pointer would change the times a drag selects.
    if (ruler->spanMs > 0 && p > 0 && ruler->pressMs == 0 && (p < ruler->viewStartMs || p > ruler->viewEndMs))
        recentre(p, ruler->spanMs);
    ruler->update();
    ui->markInButton->setEnabled(p > 0);
    ui->markOutButton->setEnabled(p > 0);
}

void LocalArchiveTimeline::setRange(qint64 from, qint64 to)
{
    // Without the blockers the first setDateTime() would run updateSelection() with the new start
    // and the old end.
    const QSignalBlocker blockFrom(ui->fromEdit);
    const QSignalBlocker blockTo(ui->toEdit);
    ui->fromEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(from));
    ui->toEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(to));
    updateSelection();
}

// Takes the range from the two edits, so typed, dragged and marked ranges share one path. The
// exported chain is worked out anew here, so it must run after a change of camera, range, scanning
// or exporting.
void LocalArchiveTimeline::updateSelection()
{
    const qint64 from = ui->fromEdit->dateTime().toMSecsSinceEpoch();
    const qint64 to = ui->toEdit->dateTime().toMSecsSinceEpoch();
    ruler->selectionStartMs = from;
    ruler->selectionEndMs = to;
    ruler->update();
    exportSegments = LocalClipExport::select(ruler->segments, currentCamera(), from, to);
    ui->exportButton->setEnabled(!scanning && !exporting && !exportSegments.isEmpty());
    // The status line belongs to the running job until it ends.
    if (scanning || exporting)
        return;
    if (daySegments.isEmpty())
        ui->statusLabel->setText(tr("No indexed finished recordings on this date."));
    else if (ruler->segments.isEmpty())
        ui->statusLabel->setText(tr("No recordings for this camera or channel on this date."));
    else if (exportSegments.isEmpty())
        ui->statusLabel->setText(tr("Select a covered range (up to six hours). An export cannot bridge a gap in recording."));
    else
        ui->statusLabel->setText(tr("Selection: %1 segment(s). The clip may begin at an earlier keyframe and includes recorded audio where available.")
                                     .arg(exportSegments.size()));
}

// The mark buttons are missing here because playbackMoved() enables them as playback goes on;
// their handlers test exporting themselves.
void LocalArchiveTimeline::setExportControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> {ui->dateEdit, ui->cameraCombo, ui->refreshButton, ruler,
                                                       ui->recordingsTable, ui->fromEdit, ui->toEdit, ui->zoomCombo})
        w->setEnabled(enabled);
}

void LocalArchiveTimeline::startExport()
{
    if (scanning || exporting || exportSegments.isEmpty())
        return;
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Recording;
    request.caption = tr("Export local clip");
    request.directory = QString::fromLatin1(LocalClipExport::kDefaultFileName);
    request.filter = tr("Matroska video (*.mkv)");
    const QString chosen = Prompt::newFileName(this, request);
    if (chosen.isEmpty())
        return;
    const QString target = LocalClipExport::withClipSuffix(chosen);
    // exists() follows links and is false for a link whose target is missing, so links are tested
    // separately.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        ui->statusLabel->setText(tr("Choose a new name. An existing file will not be overwritten."));
        return;
    }
    // The job works on copies, so later changes to the selection cannot reach a running export.
    const QList<Segment> chain = exportSegments;
    const qint64 from = ruler->selectionStartMs;
    const qint64 to = ruler->selectionEndMs;
    exporting = true;
    setExportControlsEnabled(false);
    ui->exportButton->setEnabled(false);
    ui->cancelExportButton->setEnabled(true);
    ui->statusLabel->setText(tr("Exporting clip…"));
    // The previous flag may already be raised by an earlier cancel, which would end this export at
    // once.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    QPointer<LocalArchiveTimeline> window(this);
    auto flag = cancelFlag;
    handOffToPool([window, flag, chain, from, to, target] {
        // Progress reaches the window at most four times a second.
        QElapsedTimer since;
        since.start();
        bool told = false;
        auto progress = [&](double share) {
            // The first report passes at once, later ones after 250 ms.
            if (told && since.elapsed() < 250)
                return;
            told = true;
            since.restart();
            const int percent = int(share * 100);
            handOffTo(QCoreApplication::instance(), [window, flag, percent] {
                // A late report must not replace the text about cancelling, nor the final result
                // once exporting is false.
                if (window.isNull() || flag->load() || window->cancelFlag != flag || !window->exporting)
                    return;
                window->ui->statusLabel->setText(LocalArchiveTimeline::tr("Exporting clip… %1 %").arg(percent));
            });
        };
        const LocalClipExport::Result result = LocalClipExport::exportClip(chain, from, to, target, *flag, progress);
        handOffTo(QCoreApplication::instance(), [window, flag, result] {
            // Unlike the progress report this does not test whether the flag is raised: a
            // cancelled export must still reach finishExport(), or the controls would stay locked.
            if (window.isNull() || window->cancelFlag != flag)
                return;
            window->finishExport(result);
        });
    });
}

// The order matters: updateSelection() enables the export button only once exporting is false, and
// it writes its own status text, so the result is set last.
void LocalArchiveTimeline::finishExport(const LocalClipExport::Result& result)
{
    exporting = false;
    setExportControlsEnabled(true);
    ui->cancelExportButton->setEnabled(false);
    updateSelection();
    ui->statusLabel->setText(LocalClipExport::statusText(result));
}

// Opens inside the screen like the console's dialogs: the form's size may not fit a
// small screen, and a title bar above the screen's top cannot be reached.
void LocalArchiveTimeline::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, which should keep the place the user gave it.
    if (!event->spontaneous())
        WindowPlacement::fitOnShow(this);
    QDialog::showEvent(event);
}

void LocalArchiveTimeline::closeEvent(QCloseEvent* event)
{
    // Tells a running scan or export to stop without waiting for it. The player then gets an empty
    // list, so it has no recording left to go on with.
    cancelFlag->store(true);
    playback->setSegments({});
    QDialog::closeEvent(event);
}
