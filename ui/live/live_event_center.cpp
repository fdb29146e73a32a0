// The live event centre, the window's diagnostic handler that feeds its connection
// history, and the names the operator knows the cameras by.
#include "ui/live/live_event_center.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_camera_events_panel.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_window_timing.h"
#include "ui/tile/video_widget.h"

#include "ui_LiveEventCenter.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace LiveEventCenterText {

// Shows the session's connection incidents as a table with a camera selector and an ongoing-only
// check box. Timer ticks, history signals and operator choices all lead to refreshConnections,
// which rebuilds selector and table from the intake's current history; no incident is cached in
// the dialog. The selected camera key and the check box are what carries over from one rebuild to
// the next. The helpers in the namespace turn durations, outcomes and camera keys into text. The
// camera events panel runs separately: it is connected to the intake's own signal and schedules
// its own redraws.
QString duration(qint64 ms)
{
    // Incident times are wall-clock values, so a system clock set back can put the end before the
    // start.
    if (ms < 0)
        return LiveEventCenter::tr("Unknown");
    if (ms < 60000)
        return LiveEventCenter::tr("%1 s").arg(ms / 1000);
    // Whole seconds, rounded down: 125000 ms gives 2 min and 125 % 60 = 5 s. There is no hour
    // step, so one hour reads "60 min 0 s".
    return LiveEventCenter::tr("%1 min %2 s").arg(ms / 60000).arg((ms / 1000) % 60);
}

QString outcome(int outcome)
{
    switch (outcome) {
    case LiveDiagnostics::Incident::Ongoing: return LiveEventCenter::tr("Ongoing");
    case LiveDiagnostics::Incident::VideoRestored: return LiveEventCenter::tr("Video restored");
    case LiveDiagnostics::Incident::MonitoringStopped: return LiveEventCenter::tr("Monitoring stopped");
    case LiveDiagnostics::Incident::PreviousSessionEnded: return LiveEventCenter::tr("Previous session ended");
    default: return QString();
    }
}

// Also writes the placeholder names into names, so the caller must pass a hash it may change and
// can then look up every returned key in it.
QStringList cameras(const LiveDiagnostics::History& history, QHash<QString, QString>& names)
{
    QStringList list;
    int unnamed = 0;
    for (const LiveDiagnostics::Incident& incident : history.incidents) {
        if (list.contains(incident.camera))
            continue;
        list.append(incident.camera);
        // Numbers count unnamed cameras only and restart on each call: with two unnamed cameras
        // the first met gets 1 and the next 2, however many named ones lie between.
        if (names.value(incident.camera).isEmpty())
            names[incident.camera] = LiveEventCenter::tr("Unavailable camera or channel %1").arg(++unnamed);
    }
    // By now each listed key has a name, so operator[] in the comparison finds an entry and never
    // inserts one during the sort.
    std::stable_sort(list.begin(), list.end(), [&names](const QString& a, const QString& b) {
        return QString::localeAwareCompare(names[a], names[b]) < 0;
    });
    return list;
}

} // namespace LiveEventCenterText

LiveEventCenter::LiveEventCenter(CameraEventIntake* owner, QWidget* parent)
    : DialogTitleBar(parent, Qt::Dialog), ui(new Ui_LiveEventCenter), intake(owner)
{
    ui->setupUi(this);
    // The dialog deletes itself on close, so it must be created with new and not be used through a
    // plain pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 540);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* panel = new LiveCameraEvents::Panel(intake->liveCameraEventHistory(), ui->tabs);
    panel->setObjectName(QStringLiteral("liveCameraEventsPanel"));
    ui->cameraEventsLayout->addWidget(panel);
    connect(intake, &CameraEventIntake::liveCameraEventsChanged, panel, &LiveCameraEvents::Panel::scheduleUpdate);

    QTableWidget* table = ui->tableIncidents;
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        {tr("Started"), tr("Camera / channel"), tr("Choice"), tr("Last issue"), tr("Outcome"), tr("Duration")});
    for (int c = 0; c < 6; c++)
        table->horizontalHeader()->setSectionResizeMode(c, c == 3 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);

    // activated fires for an operator's choice and not for setCurrentIndex, so the refresh cannot
    // trigger itself through the selector.
    connect(ui->comboCamera, &QComboBox::activated, this, &LiveEventCenter::refreshConnections);
    connect(ui->checkOngoing, &QCheckBox::toggled, this, &LiveEventCenter::refreshConnections);
    connect(intake, &CameraEventIntake::liveHistoryChanged, this, &LiveEventCenter::refreshConnections);
    connect(&refreshTimer, &QTimer::timeout, this, &LiveEventCenter::refreshConnections);
    refreshTimer.start(liveWindowTiming().eventCenterRefreshMs);
    refreshConnections();
}

// Defined here, where Ui_LiveEventCenter is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
LiveEventCenter::~LiveEventCenter() = default;

void LiveEventCenter::refreshConnections()
{
    const LiveDiagnostics::History& history = intake->liveDiagnosticHistory();
    QHash<QString, QString> names = intake->liveDiagnosticNames();
    const QStringList cameras = LiveEventCenterText::cameras(history, names);

    QComboBox* combo = ui->comboCamera;
    // Clearing and refilling would announce index changes for half-built lists. The earlier
    // blocking state is restored afterwards instead of simply being switched off.
    const bool blocked = combo->blockSignals(true);
    const QString selected = combo->currentData(Qt::UserRole).toString();
    combo->clear();
    combo->addItem(tr("All cameras"), QString());
    for (const QString& key : cameras)
        combo->addItem(names.value(key), key);
    // Matches by camera key, not by shown name, since two cameras may share a name and placeholder
    // names can change between refreshes.
    const int found = combo->findData(selected, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found >= 0 ? found : 0);
    combo->blockSignals(blocked);
    // Index 0 is "All cameras" and means no filter. A selected camera that has left the history is
    // not found, so the selection falls back to that entry.
    const QString filter = found > 0 ? selected : QString();

    QTableWidget* table = ui->tableIncidents;
    const bool ongoingOnly = ui->checkOngoing->isChecked();
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    // Read once, so all ongoing rows of one refresh are measured to the same instant.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int ongoing = 0;
    for (const LiveDiagnostics::Incident& incident : history.incidents) {
        if (!filter.isEmpty() && incident.camera != filter)
            continue;
        // Counted after the camera filter but before the check box, so the ongoing figure stays
        // the same whether or not finished incidents are shown.
        if (incident.outcome == LiveDiagnostics::Incident::Ongoing)
            ongoing++;
        if (ongoingOnly && incident.outcome != LiveDiagnostics::Incident::Ongoing)
            continue;
        // An ongoing incident is measured up to now, so its duration grows with each refresh.
        const qint64 end = incident.outcome == LiveDiagnostics::Incident::Ongoing ? now : incident.ended;
        const QString cells[6] = {
            QLocale().toString(QDateTime::fromMSecsSinceEpoch(incident.started), QLocale::ShortFormat),
            names.value(incident.camera),
            incident.main ? tr("Main") : tr("Sub"),
            LiveDiagnostics::issueText(incident.issue),
            LiveEventCenterText::outcome(incident.outcome),
            LiveEventCenterText::duration(end - incident.started),
        };
        const int row = table->rowCount();
        table->insertRow(row);
        for (int c = 0; c < 6; c++) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Tooltips may be read as rich text; escaping keeps characters such as < in a camera
            // name from being taken as markup.
            item->setData(Qt::ToolTipRole, cells[c].toHtmlEscaped());
            table->setItem(row, c, item);
        }
    }
    table->setUpdatesEnabled(true);
    if (table->rowCount() == 0) {
        ui->labelCounts->setText(ongoingOnly ? tr("No ongoing incidents for this selection.")
                                             : tr("No incidents for this selection."));
    } else {
        ui->labelCounts->setText(tr("Shown: %1 \u00B7 Ongoing for selection: %2 \u00B7 Total history: %3")
                                     .arg(table->rowCount())
                                     .arg(ongoing)
                                     .arg(history.incidents.size()));
    }
}
