// TileHover: the hover of one tile: whether the pointer is over it, and the check
// that repeats while its video plays, so the toolbar also comes to a pointer that
// was already resting on the tile when the video started (no Enter event then).
// User interface thread only.
#pragma once

#include <QTimer>

#include <functional>

class QWidget;

class TileHover {
public:
    // tile: the widget hovered (it outlives this); check: what each repeat runs.
    TileHover(QWidget& tile, std::function<void()> check);

    // The tile is visible and the pointer is within its rectangle.
    bool pointerInside() const;
    // Runs the check every intervalMs until stopChecks.
    void startChecks(int intervalMs);
    void stopChecks();

private:
    QWidget& m_tile;
    QTimer m_timer;
};
