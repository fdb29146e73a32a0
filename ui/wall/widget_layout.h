// The wall's grid: placed zones, the preset layouts, zone geometry and the
// recognition of a preset in an applied layout. Plain values, no widgets.
#pragma once

#include "app/layout.h"

#include <QList>
#include <QRect>
#include <QSize>

class VideoWidget;

// One placed tile: the zone's cell range and stream fields, then the tile that fills it.
struct WidgetZone {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    QString url;
    QString acct;
    QString pass;
    QString ip;
    int port = 0;
    VideoWidget* widget = nullptr;
};

// The applied grid: rows, columns and the zones in layout order (zone numbers and
// every search follow that order).
struct WidgetLayout {
    int rows = 0;
    int cols = 0;
    QList<WidgetZone> zones;
};

// The most zones a wall takes.
constexpr int kMaxWallZones = 64;

// The zones of the preset with that tile count (1, 4, 6, 8, 9, 16, 25, 32 or 64) and
// its side through side; an empty list (side 0) for any other count.
QList<LayoutZone> presetZones(int count, int* side);

// The rectangle of a zone on a wall of wallSize split into rows × cols cells. Edges
// are computed in 64 bits, so a zone far outside the grid only lies outside the
// wall (its coordinates are clamped to ±2^24) and never overflows. Adjacent zones
// meet without gaps or overlaps. An empty rectangle when rows or cols is below 1.
QRect zoneGeometry(int left, int right, int top, int bottom, QSize wallSize, int rows, int cols);

// The preset count (1, 4, 6, 9, 16, 32, 64) that rows, cols and zones match exactly,
// else 0.
int presetLayoutOf(const WidgetLayout& layout);
