// The camera events panel of the live event centre.
#include "ui/live/live_camera_events_panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace LiveCameraEvents {

namespace {

    // The panel is a filtered view of a camera event history that it reads but does not own. Each
    // redraw rebuilds the whole table from the end of the history to its start, applies the type
    // filter and the search text, and then picks the status line. Filter and search changes redraw
    // at once, while scheduleUpdate gathers bursts of calls into one delayed redraw. The label
    // functions serve both display and search, so a search matches the translated words on screen.
    // Tooltips pass through this helper, which escapes the text so that markup in it shows
    // literally and line feeds become breaks.
    QString htmlToolTip(const QString& text)
    {
        QString html = text.toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        return QStringLiteral("<qt>%1</qt>").arg(html);
    }

} // namespace

// The switch has no default, so compilers that check enum switches can report a kind without a
// label. The return after it gives an empty label for values outside the enum.
QString kindLabel(Kind kind)
{
    switch (kind) {
    case Motion:
        return QCoreApplication::translate("LiveCameraEvents", "Motion");
    case AlarmInput:
        return QCoreApplication::translate("LiveCameraEvents", "Alarm input");
    case AlarmOutput:
        return QCoreApplication::translate("LiveCameraEvents", "Alarm output");
    case Alarm:
        return QCoreApplication::translate("LiveCameraEvents", "Alarm");
    case Analytics:
        return QCoreApplication::translate("LiveCameraEvents", "Analytics");
    case Cpu:
        return QCoreApplication::translate("LiveCameraEvents", "CPU");
    case Other:
        return QCoreApplication::translate("LiveCameraEvents", "Other ONVIF");
    }
    return QString();
}

// The initial flag changes the wording of reported, active and inactive states, so StateActive
// with it set gives "Active (initial)". A removed state ignores the flag.
QString stateLabel(const Event& event)
{
    switch (event.state) {
    case StateReported:
        return event.initial ? QCoreApplication::translate("LiveCameraEvents", "Initial value")
                             : QCoreApplication::translate("LiveCameraEvents", "Reported");
    case StateActive:
        return event.initial ? QCoreApplication::translate("LiveCameraEvents", "Active (initial)")
                             : QCoreApplication::translate("LiveCameraEvents", "Active");
    case StateInactive:
        return event.initial ? QCoreApplication::translate("LiveCameraEvents", "Inactive (initial)")
                             : QCoreApplication::translate("LiveCameraEvents", "Inactive");
    case StateRemoved:
        return QCoreApplication::translate("LiveCameraEvents", "Removed");
    default:
        return QString();
    }
}

// Only the address of the history is kept, so it must outlive the panel.
Panel::Panel(const History& shown, QWidget* parent)
    : QWidget(parent)
    , history(&shown)
{
    setObjectName(QStringLiteral("liveCameraEvents"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QCoreApplication::translate("LiveCameraEvents",
                                 "Recent ONVIF notifications from LAN cameras. Use Event poll or Event subscribe on "
                                 "the camera to receive them."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* row = new QHBoxLayout;
    category = new QComboBox(this);
    category->setObjectName(QStringLiteral("cameraEventCategory"));
    category->setAccessibleName(QCoreApplication::translate("LiveCameraEvents", "Filter by event type"));
    // The item data -1 means no filter in redraw; the other entries carry their kind number.
    category->addItem(QCoreApplication::translate("LiveCameraEvents", "All event types"), -1);
    // Relies on the kinds being consecutive from Motion to Other; one declared outside that range
    // would not be offered as a filter.
    for (int k = Motion; k <= Other; k++)
        category->addItem(kindLabel(Kind(k)), k);
    search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("cameraEventSearch"));
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(
        QCoreApplication::translate("LiveCameraEvents", "Search camera, channel or event\u2026"));
    search->setAccessibleName(QCoreApplication::translate("LiveCameraEvents", "Search camera events"));
    row->addWidget(category);
    row->addWidget(search, 1);
    layout->addLayout(row);

    // Column numbers are literals: a change of order here must also be made in the resize modes
    // below and in redraw's texts and column checks.
    table = new QTableWidget(0, 5, this);
    table->setObjectName(QStringLiteral("cameraEventTable"));
    table->setHorizontalHeaderLabels({QCoreApplication::translate("LiveCameraEvents", "Time"),
        QCoreApplication::translate("LiveCameraEvents", "Camera / channel"),
        QCoreApplication::translate("LiveCameraEvents", "Event"),
        QCoreApplication::translate("LiveCameraEvents", "State"),
        QCoreApplication::translate("LiveCameraEvents", "Details")});
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are rebuilt from the history on each redraw, so an edit would be lost.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    table->setColumnWidth(1, 230);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    status = new QLabel(this);
    status->setWordWrap(true);
    layout->addWidget(status);

    updateTimer.setSingleShot(true);
    updateTimer.setInterval(160);
    QObject::connect(&updateTimer, &QTimer::timeout, this, [this] { redraw(); });
    // Connected after the combo box is filled, because adding its first item changes the current
    // index and would trigger a redraw before the table exists.
    QObject::connect(category, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    QObject::connect(search, &QLineEdit::textChanged, this, [this] { redraw(); });
    // Shows events already in the history and sets the first status text.
    redraw();
}

Panel::~Panel() = default;

void Panel::scheduleUpdate()
{
    // A running timer is not restarted, so a steady stream of events cannot keep postponing the
    // redraw. Calls at 0, 50 and 100 ms lead to one redraw at about 160 ms.
    if (!updateTimer.isActive())
        updateTimer.start();
}

void Panel::redraw()
{
    redraws++;
    const int filter = category->currentData().toInt();
    // simplified() trims the text and collapses inner whitespace, so a search of spaces alone
    // filters nothing.
    const QString needle = search->text().simplified();
    // Read before the rows are cleared, since an empty table loses its scroll position.
    const int scroll = table->verticalScrollBar()->value();
    // Painting is held back so that the table does not show the half-built state.
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    const QList<Event>& events = history->events;
    // Walks backwards so that the last event in the history becomes the top row. The signed index
    // starts at -1 for an empty history and the loop is skipped.
    for (qsizetype i = events.size() - 1; i >= 0; i--) {
        const Event& event = events[i];
        if (filter != -1 && filter != event.kind)
            continue;
        // The channel is added only when it says something new: camera "Gate" with channel "Gate"
        // shows "Gate", with channel "Yard" it shows both names.
        const QString cameraText = event.channelName.isEmpty() || event.channelName == event.cameraName
            ? event.cameraName
            : QStringLiteral("%1 \u00B7 %2").arg(event.cameraName, event.channelName);
        const QString kindText = kindLabel(event.kind);
        const QString stateText = stateLabel(event);
        const QString details = !event.value.isEmpty() ? QStringLiteral("%1 \u00B7 %2").arg(event.value, event.topic)
            : !event.topic.isEmpty()                   ? event.topic
                                     : QCoreApplication::translate("LiveCameraEvents", "Unspecified ONVIF topic");
        if (!needle.isEmpty()) {
            // The joined text lets a search span neighbouring columns: "motion active" finds a
            // Motion event in state Active. The time is not part of it.
            const QString joined = QStringList {cameraText, kindText, stateText, details}.join(QLatin1Char(' '));
            if (!joined.contains(needle, Qt::CaseInsensitive))
                continue;
        }
        const int row = table->rowCount();
        table->insertRow(row);
        const QString texts[] = {event.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), cameraText,
            kindText, stateText, details};
        for (int column = 0; column < 5; column++) {
            auto* item = new QTableWidgetItem(texts[column]);
            QString tip = texts[column];
            // An empty channel key means the row names a camera without a confirmed channel, which
            // the tooltip points out.
            if (column == 1 && event.channelKey.isEmpty())
                tip += QLatin1Char('\n') +
                    QCoreApplication::translate("LiveCameraEvents", "No channel was confirmed for this event.");
            if (column == 0 && event.receiptTime)
                tip += QLatin1Char('\n') +
                    QCoreApplication::translate(
                        "LiveCameraEvents", "Receipt time: the camera did not provide a usable timestamp.");
            item->setToolTip(htmlToolTip(tip));
            // Only active and inactive states get colours; reported and removed ones keep the
            // table's normal look.
            if (column == 3 && (event.state == StateActive || event.state == StateInactive)) {
                const bool active = event.state == StateActive;
                item->setTextAlignment(Qt::AlignCenter);
                item->setBackground(QColor(active ? "#493421" : "#233c33"));
                item->setForeground(QColor(active ? "#ffcf97" : "#c1ebd6"));
            }
            table->setItem(row, column, item);
        }
    }
    // Restored once the rows are back; the scroll bar clamps a value beyond its range, as when a
    // filter leaves fewer rows.
    table->verticalScrollBar()->setValue(scroll);
    table->setUpdatesEnabled(true);
    // An empty history also leaves no rows, so it is tested first; otherwise the filters would be
    // blamed for it.
    if (events.isEmpty())
        status->setText(QCoreApplication::translate("LiveCameraEvents", "No camera events received in this session."));
    else if (table->rowCount() > 0)
        status->setText(
            QCoreApplication::translate("LiveCameraEvents", "Shown: %1 \u00B7 Session history: %2 (up to %3)")
                .arg(table->rowCount())
                .arg(events.size())
                .arg(History::kCapacity));
    else
        status->setText(QCoreApplication::translate("LiveCameraEvents", "No camera events match these filters."));
}

} // namespace LiveCameraEvents
