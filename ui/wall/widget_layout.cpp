// Preset zone lists, zone geometry and preset recognition of the video wall.
#include "ui/wall/widget_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

LayoutZone cell(int column, int row, int lastColumn = -1, int lastRow = -1)
{
    LayoutZone z;
    z.left = column;
    z.right = lastColumn < 0 ? column : lastColumn;
    z.top = row;
    z.bottom = lastRow < 0 ? row : lastRow;
    return z;
}

// side × side single cells, row by row; the first count of them.
QList<LayoutZone> rowByRow(int side, int count)
{
    QList<LayoutZone> zones;
    for (int i = 0; i < count; ++i)
        zones.append(cell(i % side, i / side));
    return zones;
}

// One large zone of big × big cells in the top-left corner, then the cells of the
// right column top down and the bottom row left to right.
QList<LayoutZone> oneLarge(int side)
{
    const int big = side - 1;
    QList<LayoutZone> zones {cell(0, 0, big - 1, big - 1)};
    for (int row = 0; row < big; ++row)
        zones.append(cell(big, row));
    for (int column = 0; column < side; ++column)
        zones.append(cell(column, big));
    return zones;
}

struct Preset {
    int count;
    int side;
};

constexpr Preset kPresets[] = {{1, 1}, {4, 2}, {6, 3}, {8, 4}, {9, 3}, {16, 4}, {25, 5}, {32, 6}, {64, 8}};

// Edge at fraction numerator/denominator of extent, truncated toward zero, held
// inside a range QRect can always subtract in.
int edge(int extent, int64_t numerator, int denominator)
{
    constexpr int64_t kLimit = int64_t(1) << 24;
    const int64_t value = int64_t(extent) * numerator / denominator;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

} // namespace

QList<LayoutZone> presetZones(int count, int* side)
{
    *side = 0;
    for (const Preset& p : kPresets) {
        if (p.count != count)
            continue;
        *side = p.side;
        return (count == 6 || count == 8) ? oneLarge(p.side) : rowByRow(p.side, count);
    }
    return {};
}

QRect zoneGeometry(int left, int right, int top, int bottom, QSize wallSize, int rows, int cols)
{
    if (rows < 1 || cols < 1)
        return QRect();
    const int x1 = edge(wallSize.width(), left, cols);
    const int y1 = edge(wallSize.height(), top, rows);
    const int x2 = edge(wallSize.width(), int64_t(right) + 1, cols) - 1;
    const int y2 = edge(wallSize.height(), int64_t(bottom) + 1, rows) - 1;
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

int presetLayoutOf(const WidgetLayout& layout)
{
    const int count = layout.zones.size();
    int side = 0;
    for (const Preset& p : kPresets) {
        if (p.count == count && count != 8 && count != 25)
            side = p.side;
    }
    if (side == 0 || layout.rows != side || layout.cols != side)
        return 0;
    if (count == 6) {
        const QList<LayoutZone> preset = oneLarge(side);
        for (int i = 0; i < count; ++i) {
            const WidgetZone& z = layout.zones.at(i);
            const LayoutZone& p = preset.at(i);
            if (z.left != p.left || z.right != p.right || z.top != p.top || z.bottom != p.bottom)
                return 0;
        }
        return count;
    }
    for (int i = 0; i < count; ++i) {
        const WidgetZone& z = layout.zones.at(i);
        if (z.left != i % side || z.right != z.left || z.top != i / side || z.bottom != z.top)
            return 0;
    }
    return count;
}
