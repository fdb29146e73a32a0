// The hover of one tile: the pointer test and the repeating check.
#include "ui/tile/tile_hover.h"

#include <QCursor>
#include <QWidget>

TileHover::TileHover(QWidget& tile, std::function<void()> check) : m_tile(tile)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_tile, std::move(check));
}

bool TileHover::pointerInside() const
{
    return m_tile.isVisible() && m_tile.rect().contains(m_tile.mapFromGlobal(QCursor::pos()));
}

void TileHover::startChecks(int intervalMs)
{
    m_timer.start(intervalMs);
}

void TileHover::stopChecks()
{
    m_timer.stop();
}
