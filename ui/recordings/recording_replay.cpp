// The recording replay window: construction, the table, the range controls
// (fields, calendar highlight, timeline, quick ranges), busy state and resizing.
#include "ui/recordings/recording_replay.h"

#include "app/device_caption.h"
#include "app/play_stream_url.h"
#include "app/text_field.h"
#include "onvif/model/onvif_util.h"
#include "ui/kit/device_call.h"
#include "app/device_read_routes.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/replay_video_widget.h"
#include "ui_RecordingReplay.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QTextCharFormat>
#include <QTimer>

#include <climits>
#include <cstring>

namespace {

// Ninth and last column, hidden from view. The number must match the place of the token in both
// the header list and the cell array below, and the equal constant in the playback code; no
// compiler check ties them together.
constexpr int kTokenColumn = 8;
// A calendar that spans more days than this is not painted day by day.
constexpr qint64 kMaxHighlightDays = 40000;

QString localText(time_t t)
{
    char buf[64] = "";
    onvif_format_datetime_str(t, 0, "%Y-%m-%d %H:%M:%S", buf, int(sizeof(buf)));
    return QString::fromUtf8(buf);
}

QDateTime fromSecs(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t);
}

} // namespace

// The order matters: m_remote is settled first because initDialog branches on it, and on the LAN
// path m_device is turned from the caller's record to the window's own copy before anything reads
// it. connSignalSlot comes last, so date fields filled by the remote summary during initDialog do
// not set off applyAutoRange.
RecordingReplay::RecordingReplay(ONVIF_DEVICE* device, ONVIF_DEVICE_EX* deviceEx, WorkerRegistry& workers, QWidget* parent,
    Qt::WindowFlags flags, const ReplayTiming& timing)
    : DialogTitleBar(parent, flags), ui(new Ui_RecordingReplay), m_device(device), m_deviceEx(deviceEx),
      m_timing(timing), m_isLocal(systemIsLocalHost())
{
    m_remote = deviceEx != nullptr && deviceEx->is_p2p != 0;
    // Only a starting value: setLoginHosts replaces it after construction.
    m_loginHosts = PlayStreamUrl::loginHosts(deviceEx, DeviceData::LanAddresses());
    if (!m_remote && deviceEx != nullptr) {
        // The window's own record: plain (no lists of the window's read), with
        // no error left over and a bounded time-out.
        m_copy = device_ex_plain_copy(*deviceEx);
        ONVIF_DEVICE& d = m_copy.onvif_device;
        d.authFailed = 0;
        d.errCode = 0;
        memset(&d.fault, 0, sizeof(d.fault));
        // Keeps a time-out from 1 to 4999 and replaces the rest, so 0 and 5000 both become
        // copyTimeoutMs. The destructor's wait for a running job depends on this bound.
        if (d.timeout < 1 || d.timeout >= 5000)
            d.timeout = m_timing.copyTimeoutMs;
        // Points into a member of this object, so it stays valid for the whole life of the window
        // and needs no release.
        m_device = &d;
        // Made on the LAN path only. The LAN jobs test m_call and return at once when it is null.
        m_call = std::make_unique<DeviceCall>(deviceEx, workers, this);
    }
    ui->setupUi(this);
    initDialog();
    connSignalSlot();
}

// Stops in a fixed order: the flag is raised first, so the job waited for next can end at its next
// check instead of running its full course. The remote search is ended while m_device is still
// usable.
RecordingReplay::~RecordingReplay()
{
    stopJob();
    // A loading job still sends EndSearch: its call is waited for, bounded by
    // the copy's time-out.
    m_call.reset();
    if (m_remote)
        stopFindRecording();
    // Deleting a child takes it out of its parent, so VideoWidget does not delete it a second
    // time. The null pointer then tells resizeVideoWidget that there is nothing left to size.
    delete m_tile;
    m_tile = nullptr;
}

// Only raises the flag and does not wait. The job shares ownership of the flag, so it can still
// read it after the window lets go. m_work stays set until the job's done handler clears it, hence
// jobRunning remains true for a while after this call.
void RecordingReplay::stopJob()
{
    if (m_work)
        m_work->store(true, std::memory_order_release);
}

// The remote path asks the device for its summary and starts the search right here, on the UI
// thread. The LAN path only shows the busy state and leaves the loading to a job.
void RecordingReplay::initDialog()
{
    Qt::WindowFlags flags = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    if (!m_remote)
        flags |= Qt::Window;
    setWindowFlags(flags);
    QString host = m_deviceEx != nullptr ? deviceCaption(m_deviceEx).left(160) : QString();
    if (host.isEmpty() && m_device != nullptr)
        host = textField(m_device->binfo.XAddr.host).left(128);
    setWindowTitle(tr("Recording replay - ") + host);
    // It edits nothing: Escape and its Close button end it like the title bar's.
    setClosesOnEscape(true);

    m_tile = new ReplayVideoWidget(ui->VideoWidget);
    m_tile->setGeometry(0, 0, ui->VideoWidget->width(), ui->VideoWidget->height());
    initRecordingResult();
    if (m_remote) {
        initRecordingSummary();
        startFindRecording();
        return;
    }
    ui->editDataFrom->hide();
    ui->editDataUntil->hide();
    ui->labelDataFrom->hide();
    ui->labelDataUntil->hide();
    showHint(tr("Loading recordings from the camera or NVR…"));
    ui->btnRefresh->setEnabled(false);
    ui->btnPlayRange->setEnabled(false);
    // The zero delay lets the constructor and the caller's setup finish before loading starts.
    // With this as the context object, the call is dropped if the window is deleted first.
    QTimer::singleShot(0, this, [this] { loadLanRecordings(); });
}

void RecordingReplay::connSignalSlot()
{
    connect(ui->btnRefresh, &QPushButton::clicked, this, &RecordingReplay::slotRefresh);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_pollTimer, &QTimer::timeout, this, &RecordingReplay::slotTimeout);
    connect(ui->tableRecordings, &QTableWidget::itemDoubleClicked, this, &RecordingReplay::slotItemDoubleClicked);
    connect(ui->btnPlayRange, &QPushButton::clicked, this, &RecordingReplay::slotPlaySelectedRange);
    // Bound to a change of day, not of time: picking another day moves both fields to that day's
    // last five minutes, while editing the hour or minute within a day leaves the other field
    // alone.
    connect(ui->dtFrom, &QDateTimeEdit::dateChanged, this, &RecordingReplay::applyAutoRange);
    connect(ui->dtTo, &QDateTimeEdit::dateChanged, this, &RecordingReplay::applyAutoRange);
    connect(ui->sliderTimeline, &QSlider::valueChanged, this, &RecordingReplay::applyTimelineSelection);
    const std::pair<QPushButton*, int> quick[] = {
        {ui->btn1m, 60}, {ui->btn5m, 300}, {ui->btn10m, 600}, {ui->btn30m, 1800}, {ui->btn1h, 3600}};
    for (const auto& [button, seconds] : quick) {
        // Plain copies for the lambda: button and seconds refer to elements of a local array that
        // is gone when the click arrives.
        QPushButton* b = button;
        const int s = seconds;
        connect(b, &QPushButton::clicked, this, [this, b, s](bool) { applyQuickRange(s, b); });
    }
}

void RecordingReplay::initRecordingResult()
{
    QTableWidget* t = ui->tableRecordings;
    const QStringList headers = {tr("Source ID"), tr("Name"), tr("Location"), tr("Description"), tr("Address"),
        tr("First recording"), tr("Last recording"), tr("Content"), tr("Recording token")};
    // The columns must exist before one can be hidden or given a resize mode, also after
    // slotRefresh has set their number to zero.
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setColumnHidden(kTokenColumn, true);
    for (int c = 0; c < t->columnCount(); c++)
        t->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

// Appends one row per call, in the order received and without looking for a token already listed.
// A null pointer is ignored. All text is copied into the cells, so the caller may free the record
// afterwards.
void RecordingReplay::setRecordingResult(const onvif_RecordingInformation* info)
{
    if (info == nullptr)
        return;
    QTableWidget* t = ui->tableRecordings;
    const int row = t->rowCount();
    t->insertRow(row);
    // Same order as the headers in initRecordingResult. A time whose flag is not set gives an
    // empty cell, not a date made from an unset number.
    const QString cells[] = {textField(info->Source.SourceId), textField(info->Source.Name),
        textField(info->Source.Location), textField(info->Source.Description), textField(info->Source.Address),
        info->EarliestRecordingFlag ? localText(info->EarliestRecording) : QString(),
        info->LatestRecordingFlag ? localText(info->LatestRecording) : QString(), textField(info->Content),
        textField(info->RecordingToken)};
    for (int c = 0; c < 9; c++) {
        auto* item = new QTableWidgetItem;
        item->setData(Qt::DisplayRole, cells[c]);
        t->setItem(row, c, item);
    }
    // The first recording with both ends since the last load sets the fields, calendar and
    // timeline; later rows leave them as they are. It also takes over from a range set from the
    // summary, because that leaves the flag false.
    if (!m_rangeInitialised && info->EarliestRecordingFlag && info->LatestRecordingFlag) {
        setupDateRangeWithHighlight(info->EarliestRecording, info->LatestRecording);
        m_rangeInitialised = true;
    }
}

// The limits of both fields go in first, since applyAutoRange clamps against them. Both arguments
// are seconds since the epoch.
void RecordingReplay::setupDateRangeWithHighlight(qint64 from, qint64 to)
{
    ui->dtFrom->setDateTimeRange(fromSecs(from), fromSecs(to));
    ui->dtTo->setDateTimeRange(fromSecs(from), fromSecs(to));
    applyAutoRange(fromSecs(to).date());
    highlightCalendarRange(fromSecs(from).date(), fromSecs(to).date());
    initTimeline(from, to);
    setActivePresetButton(ui->btn5m);
    m_quickRange = 300;
}

void RecordingReplay::highlightCalendarRange(const QDate& first, const QDate& last)
{
    for (QDateTimeEdit* edit : {ui->dtFrom, ui->dtTo}) {
        QCalendarWidget* calendar = edit->calendarWidget();
        if (calendar == nullptr) {
            calendar = new QCalendarWidget;
            edit->setCalendarWidget(calendar);
        }
        QTextCharFormat grey;
        grey.setForeground(QColor(Qt::gray));
        const QDate lo = calendar->minimumDate();
        const QDate hi = calendar->maximumDate();
        // 40000 days are about 109 years. A calendar still at its default limits covers thousands
        // of years and skips this pass, which would otherwise format every one of those days on
        // the UI thread.
        if (lo.daysTo(hi) <= kMaxHighlightDays) {
            for (QDate d = lo; d <= hi; d = d.addDays(1))
                calendar->setDateTextFormat(d, grey);
        }
        // Painted after the grey because a date holds one format and the later call replaces the
        // earlier one. Both ends are included, so a recording within one day marks that day.
        QTextCharFormat mark;
        mark.setBackground(QColor(180, 200, 255));
        if (first.daysTo(last) <= kMaxHighlightDays) {
            for (QDate d = first; d <= last; d = d.addDays(1))
                calendar->setDateTextFormat(d, mark);
        }
    }
}

// The slider holds seconds from the timeline start (its value plus the start is
// the end of the range), so recordings after 2038 fit.
void RecordingReplay::initTimeline(qint64 start, qint64 end)
{
    // Stored before the slider is touched: a changed slider value runs applyTimelineSelection at
    // once, and that reads both.
    m_timelineStart = start;
    m_timelineEnd = end;
    // One day of recordings gives a span of 86400. A reversed range gives 0, and anything beyond
    // INT_MAX seconds, about 68 years, is cut to what the slider's int can hold.
    const qint64 span = qBound<qint64>(0, end - start, qint64(INT_MAX));
    ui->sliderTimeline->setMinimum(0);
    ui->sliderTimeline->setMaximum(int(span));
    ui->sliderTimeline->setSingleStep(1);
    ui->sliderTimeline->setValue(int(span));
}

// Takes the last five minutes of the day, held inside the recorded range. If recordings end on 10
// May at 14:00:00, that day gives 13:55:00 to 14:00:00, while 9 May gives 23:54:59 to 23:59:59.
void RecordingReplay::applyAutoRange(const QDate& date)
{
    QDateTime end(date, QTime(23, 59, 59));
    if (end > ui->dtTo->maximumDateTime())
        end = ui->dtTo->maximumDateTime();
    QDateTime start = end.addSecs(-300);
    if (start < ui->dtFrom->minimumDateTime())
        start = ui->dtFrom->minimumDateTime();
    // These setters can raise dateChanged and enter this method again. For a range within one day
    // the second pass works out the same times, so the fields settle.
    ui->dtFrom->setDateTime(start);
    ui->dtTo->setDateTime(end);
}

void RecordingReplay::applyTimelineSelection(int value)
{
    const qint64 at = m_timelineStart + value;
    // The lower clamp: with a quick range of 300 and a slider value of 100, the start would lie
    // 200 seconds before the timeline and is raised to its start.
    ui->dtFrom->setDateTime(fromSecs(qMax(m_timelineStart, at - m_quickRange)));
    ui->dtTo->setDateTime(fromSecs(qMin(m_timelineEnd, at)));
}

void RecordingReplay::applyQuickRange(int seconds, QPushButton* button)
{
    // Set before the call below, which reads it. The end stays where the slider stands; only the
    // length counted back from it changes.
    m_quickRange = seconds;
    applyTimelineSelection(ui->sliderTimeline->value());
    setActivePresetButton(button);
}

void RecordingReplay::setActivePresetButton(QPushButton* button)
{
    if (button == m_activePreset)
        return;
    m_activePreset = button;
    if (button != nullptr)
        button->setChecked(true);
}

int RecordingReplay::tableRows() const
{
    return ui->tableRecordings->rowCount();
}

void RecordingReplay::setLanBusy(bool busy, const QString& text)
{
    showHint(text);
    ui->btnRefresh->setEnabled(!busy);
    // Play also needs a row, so callers fill the table before they end the busy state. The buttons
    // are not the only bar to a second job: a double-click still gets through and is stopped by
    // the m_work test.
    ui->btnPlayRange->setEnabled(!busy && tableRows() > 0);
}

void RecordingReplay::showHint(const QString& text)
{
    // Camera words may end up here: never read as markup.
    ui->labelPlaybackHint->setTextFormat(Qt::PlainText);
    ui->labelPlaybackHint->setText(text);
}

void RecordingReplay::information(const QString& title, const QString& text, bool warning)
{
    PromptRequest request;
    request.icon = warning ? QMessageBox::Warning : QMessageBox::Information;
    request.title = title;
    request.text = text;
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void RecordingReplay::slotRefresh()
{
    if (!m_remote) {
        loadLanRecordings();
        return;
    }
    // Must come before startFindRecording, which does nothing while a search token is held.
    stopFindRecording();
    ui->tableRecordings->setRowCount(0);
    ui->tableRecordings->setColumnCount(0);
    m_rangeInitialised = false;
    initRecordingResult();
    initRecordingSummary();
    startFindRecording();
}

void RecordingReplay::resizeEvent(QResizeEvent*)
{
    resizeVideoWidget();
}

void RecordingReplay::resizeVideoWidget()
{
    // The tile is null until initDialog has made it and again once the destructor has deleted it.
    if (m_tile != nullptr)
        m_tile->setGeometry(0, 0, ui->VideoWidget->width(), ui->VideoWidget->height());
}
