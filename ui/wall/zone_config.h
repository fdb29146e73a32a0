// ZoneConfig: the grid editor of the custom layout dialog. The operator drags
// rectangles of free cells into zones, deletes or clears zones from a context menu
// and drops a stream address onto a zone. Zones are in cells: columns left..right,
// rows top..bottom, inclusive. User interface thread only.
#pragma once

#include "app/layout.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

class ZoneConfig : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxCells = 64;

    explicit ZoneConfig(QWidget* parent = nullptr);
    ~ZoneConfig() override;

    // Rows, then columns, each 1..64; anything else, or the current values, changes
    // nothing. A new size removes every zone.
    void setGridSize(int rows, int cols);
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // The zones in creation order.
    QList<LayoutZone> getZoneList() const { return m_zones; }

    // The context menu for a request at pos (widget coordinates), built but not run:
    // "Del Zone" and "Clear Zones" on a zone, "Clear Zones" elsewhere while zones
    // exist, else none. Remembers pos as the point "Del Zone" acts on.
    std::unique_ptr<QMenu> contextMenuAt(const QPoint& pos);

    // Full rectangle of a zone (its hit area), in widget coordinates.
    QRect zoneRect(const LayoutZone& zone) const;

public slots:
    void slotDelZone();
    void slotClearZone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CellRange {
        int left, right, top, bottom;
    };
    float columnWidth() const;
    float rowHeight() const;
    QRect drawnRect(const CellRange& range) const;
    CellRange cellRange(const QPoint& a, const QPoint& b) const;
    int zoneAt(const QPoint& pos) const;
    bool rangeFree(const CellRange& range) const;
    void setOccupied(const CellRange& range, bool occupied);
    void clearOccupancy();
    void addZone();

    QPoint m_dragStart;
    QPoint m_dragEnd;
    QPoint m_menuPoint;
    int m_rows = 9;
    int m_cols = 16;
    QList<LayoutZone> m_zones;
    bool m_dragging = false;
    // A left press started a drag; a separate flag, so a press on (0, 0) counts.
    bool m_dragStarted = false;
    bool m_occupied[kMaxCells][kMaxCells] = {}; // [column][row]
    QAction* m_delZone = nullptr;
    QAction* m_clearZones = nullptr;
};
