// The custom layout zone editor: grid geometry in single-precision cells, drag to
// create, context menu to delete or clear, text drops to set a zone's address.
#include "ui/wall/zone_config.h"

#include "ui/wall/zone_url.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The console's colours: zones stand out from the empty grid by their fill and a
// bright edge, and their addresses read in light text.
const QColor kBackground(0x10, 0x16, 0x1E);
const QColor kGridColour(0x4A, 0x58, 0x6C);
const QColor kZoneFill(0x1E, 0x3A, 0x5C);
const QColor kZoneEdge(0x6A, 0xA6, 0xE8);
const QColor kZoneText(0xE6, 0xEB, 0xF2);
// The alpha of 110 out of 255 lets the grid show through the rectangle being dragged.
const QColor kDragFill(0x6A, 0xA6, 0xE8, 110);

// Halves away from zero, as the press and move positions are kept.
QPoint rounded(const QPointF& point)
{
    return QPoint(int(std::lround(point.x())), int(std::lround(point.y())));
}

} // namespace

ZoneConfig::ZoneConfig(QWidget* parent) : QWidget(parent)
{
    // Move events now also arrive with no button held, which is why mouseMoveEvent tests the left
    // button itself.
    setMouseTracking(true);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Editor commands keep their plain names.
    m_delZone = new QAction(QStringLiteral("Del Zone"), this);
    // Both actions belong to the editor, not to a menu, so they outlive each short-lived menu that
    // lists them.
    m_clearZones = new QAction(QStringLiteral("Clear Zones"), this);
    connect(m_delZone, &QAction::triggered, this, &ZoneConfig::slotDelZone);
    connect(m_clearZones, &QAction::triggered, this, &ZoneConfig::slotClearZone);
}

ZoneConfig::~ZoneConfig() = default;

void ZoneConfig::setGridSize(int rows, int cols)
{
    // The upper bound keeps cell indexes inside the fixed m_occupied array, and the lower one
    // keeps columnWidth and rowHeight from dividing by zero.
    if (rows < 1 || rows > kMaxCells || cols < 1 || cols > kMaxCells)
        return;
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
    // Zones and occupancy describe the same cells and have to be emptied together. The drag is
    // dropped too, or a later release would add a zone from points chosen on the old grid.
    m_zones.clear();
    clearOccupancy();
    m_dragging = false;
    m_dragStarted = false;
    update();
}

float ZoneConfig::columnWidth() const
{
    return float(width()) / float(m_cols);
}

float ZoneConfig::rowHeight() const
{
    return float(height()) / float(m_rows);
}

QRect ZoneConfig::zoneRect(const LayoutZone& zone) const
{
    const float cw = columnWidth();
    const float rh = rowHeight();
    const int x1 = int(float(zone.left) * cw + 1.0f) - 1;
    const int x2 = int(float(zone.right + 1) * cw - 1.0f);
    const int y1 = int(float(zone.top) * rh + 1.0f) - 1;
    const int y2 = int(float(zone.bottom + 1) * rh - 1.0f);
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// One pixel smaller than zoneRect on each side, so touching zones stay visibly apart: with cells
// 10 pixels wide, columns 2..3 are drawn over x 21..38. Clicks on the outer pixel still hit the
// zone.
QRect ZoneConfig::drawnRect(const CellRange& range) const
{
    const float cw = columnWidth();
    const float rh = rowHeight();
    const int x1 = int(float(range.left) * cw + 1.0f);
    const int x2 = int(float(range.right + 1) * cw - 1.0f) - 1;
    const int y1 = int(float(range.top) * rh + 1.0f);
    const int y2 = int(float(range.bottom + 1) * rh - 1.0f) - 1;
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Sorting the coordinates makes the drag direction irrelevant, and clamping handles points outside
// the widget, which occur while a button is held. With 16 columns of 10 pixels, a drag from x 35
// to x -5 gives columns 0..3, and x 160 gives column 15.
ZoneConfig::CellRange ZoneConfig::cellRange(const QPoint& a, const QPoint& b) const
{
    const float cw = columnWidth();
    const float rh = rowHeight();
    auto column = [&](int x) { return std::clamp(int(float(x) / cw), 0, m_cols - 1); };
    auto row = [&](int y) { return std::clamp(int(float(y) / rh), 0, m_rows - 1); };
    return CellRange {column(std::min(a.x(), b.x())), column(std::max(a.x(), b.x())), row(std::min(a.y(), b.y())),
        row(std::max(a.y(), b.y()))};
}

int ZoneConfig::zoneAt(const QPoint& pos) const
{
    for (int i = 0; i < m_zones.size(); i++)
        if (zoneRect(m_zones.at(i)).contains(pos))
            return i;
    return -1;
}

// Tests the whole rectangle, not just its corners, since a drag can start and end on free cells
// with a zone in between.
bool ZoneConfig::rangeFree(const CellRange& range) const
{
    for (int c = range.left; c <= range.right; c++)
        for (int r = range.top; r <= range.bottom; r++)
            if (m_occupied[c][r])
                return false;
    return true;
}

void ZoneConfig::setOccupied(const CellRange& range, bool occupied)
{
    for (int c = range.left; c <= range.right; c++)
        for (int r = range.top; r <= range.bottom; r++)
            m_occupied[c][r] = occupied;
}

void ZoneConfig::clearOccupancy()
{
    for (auto& column : m_occupied)
        std::fill(std::begin(column), std::end(column), false);
}

void ZoneConfig::addZone()
{
    // m_dragEnd is the last point mouseMoveEvent accepted, not the release point, so letting go
    // over another zone still adds the last outline shown. Nothing here tests whether the cells
    // are free.
    const CellRange range = cellRange(m_dragStart, m_dragEnd);
    setOccupied(range, true);
    LayoutZone zone;
    zone.left = range.left;
    zone.right = range.right;
    zone.top = range.top;
    zone.bottom = range.bottom;
    m_zones.append(zone);
}

void ZoneConfig::slotDelZone()
{
    // The zone is looked up again from the remembered point when the action fires, so no list
    // index has to stay valid while the menu is open.
    const int index = zoneAt(m_menuPoint);
    if (index >= 0) {
        const LayoutZone& zone = m_zones.at(index);
        // The cells are freed before the removal because zone refers into the list and is no
        // longer valid after removeAt.
        setOccupied(CellRange {zone.left, zone.right, zone.top, zone.bottom}, false);
        m_zones.removeAt(index);
    }
    update();
}

void ZoneConfig::slotClearZone()
{
    m_zones.clear();
    clearOccupancy();
    update();
}

void ZoneConfig::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);

    QPen grid(kGridColour, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(grid);
    const float cw = columnWidth();
    const float rh = rowHeight();
    for (int i = 0; i < m_cols; i++) {
        const int x = int(cw * float(i));
        painter.drawLine(x, 0, x, height());
    }
    // The loop draws only the left edge of each column. The closing line sits at width() - 1, the
    // last pixel column inside the widget.
    painter.drawLine(width() - 1, 0, width() - 1, height());
    for (int i = 0; i < m_rows; i++) {
        const int y = int(rh * float(i));
        painter.drawLine(0, y, width(), y);
    }
    painter.drawLine(0, height() - 1, width(), height() - 1);

    for (const LayoutZone& zone : std::as_const(m_zones)) {
        const QRect area = drawnRect(CellRange {zone.left, zone.right, zone.top, zone.bottom});
        painter.fillRect(area, kZoneFill);
        painter.setPen(QPen(kZoneEdge, 2));
        // A 2-pixel pen is centred on the outline, so moving it in by one keeps the edge within
        // the filled area.
        painter.drawRect(area.adjusted(1, 1, -1, -1));
        if (!zone.url.isEmpty()) {
            painter.setPen(kZoneText);
            // Stream addresses seldom contain spaces, so wrapping has to be allowed at any
            // character.
            painter.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere, zone.url);
        }
    }
    if (m_dragging) {
        const QRect area = drawnRect(cellRange(m_dragStart, m_dragEnd));
        painter.fillRect(area, kDragFill);
        painter.setPen(QPen(kZoneEdge, 1, Qt::DashLine));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void ZoneConfig::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_dragStart = rounded(event->position());
        m_dragStarted = true;
    } else {
        m_dragStart = QPoint();
        m_dragStarted = false;
    }
}

void ZoneConfig::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragStarted)
        return;
    const QPoint current = rounded(event->position());
    // A rejected point leaves m_dragEnd as it was, so the outline stays at its last valid size
    // until the pointer returns to a usable place.
    if (zoneAt(m_dragStart) >= 0 || zoneAt(current) >= 0)
        return;
    if (!rangeFree(cellRange(m_dragStart, current)))
        return;
    m_dragEnd = current;
    // Set only here, so a click without movement creates no zone on release.
    m_dragging = true;
    update();
}

void ZoneConfig::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging) {
        addZone();
        m_dragging = false;
    }
    m_dragStarted = false;
}

std::unique_ptr<QMenu> ZoneConfig::contextMenuAt(const QPoint& pos)
{
    // Stored before the menu is built, as slotDelZone reads it once the action is triggered.
    m_menuPoint = pos;
    std::unique_ptr<QMenu> menu;
    if (zoneAt(pos) >= 0) {
        menu = std::make_unique<QMenu>(this);
        menu->addAction(m_delZone);
        menu->addAction(m_clearZones);
    } else if (!m_zones.isEmpty()) {
        menu = std::make_unique<QMenu>(this);
        menu->addAction(m_clearZones);
    }
    return menu;
}

void ZoneConfig::contextMenuEvent(QContextMenuEvent* event)
{
    // exec() returns after the menu closes, and the menu is then deleted at the end of this scope.
    if (std::unique_ptr<QMenu> menu = contextMenuAt(event->pos()))
        menu->exec(event->globalPos());
}

void ZoneConfig::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is checked at this stage. The position and the address itself are judged in
    // dropEvent.
    if (event->mimeData() != nullptr && event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void ZoneConfig::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    const int index = zoneAt(rounded(event->position()));
    if (index < 0 || event->mimeData() == nullptr)
        return;
    const QByteArray data = event->mimeData()->data(QStringLiteral("text/plain"));
    // The wall opens a zone's address: only a playable one is taken.
    const std::optional<QString> url = ZoneUrl::accept(QString::fromUtf8(data));
    if (!url)
        return;
    // Reached only with an accepted address, so a refused drop keeps the zone's earlier one, while
    // a valid drop replaces it.
    m_zones[index].url = *url;
    update();
}
