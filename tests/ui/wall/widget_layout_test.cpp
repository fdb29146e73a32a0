// The wall's grid on its own: every preset's grid and zones, zone geometry on
// several wall sizes (each pixel in exactly one tile, hostile zones kept finite),
// and the recognition of presets in applied layouts.
#include "ui/wall/widget_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Bounds in grid cells, both ends inclusive, in the order left, right, top, bottom. The defaulted
// comparison lets whole zone lists be compared as vectors, order included.
struct Cell {
    int left, right, top, bottom;
    bool operator==(const Cell&) const = default;
};

std::vector<Cell> cells(const QList<LayoutZone>& zones)
{
    std::vector<Cell> out;
    for (const LayoutZone& z : zones)
        out.push_back({z.left, z.right, z.top, z.bottom});
    return out;
}

// Single-cell zones counted along each row: with side 3, index 5 gives column 5 % 3 = 2 and row 5
// / 3 = 1. The count may stop short of side * side, as for 32 zones on a 6 x 6 grid.
std::vector<Cell> rowByRow(int side, int count)
{
    std::vector<Cell> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i % side, i % side, i / side, i / side});
    return out;
}

// The grid size is taken as given and not checked against the zones, so the recognition table can
// pair zones with a grid they do not fit.
WidgetLayout layoutOf(int rows, int cols, const std::vector<Cell>& zones)
{
    WidgetLayout layout;
    layout.rows = rows;
    layout.cols = cols;
    for (const Cell& c : zones)
        layout.zones.append(WidgetZone {c.left, c.right, c.top, c.bottom});
    return layout;
}

} // namespace

TEST(WidgetLayout, PresetTable)
{
    struct Row {
        int count;
        int side;
        std::vector<Cell> zones;
    };
    // The 6 and 8 presets have one large tile at the top left, then the single cells down the
    // right column, then the bottom row. On the 3 x 3 grid the large tile spans columns and rows 0
    // to 1, which makes 1 + 2 + 3 = 6 zones.
    const std::vector<Row> table = {
        {1, 1, {{0, 0, 0, 0}}},
        {4, 2, rowByRow(2, 4)},
        {6, 3, {{0, 1, 0, 1}, {2, 2, 0, 0}, {2, 2, 1, 1}, {0, 0, 2, 2}, {1, 1, 2, 2}, {2, 2, 2, 2}}},
        {8, 4,
            {{0, 2, 0, 2}, {3, 3, 0, 0}, {3, 3, 1, 1}, {3, 3, 2, 2}, {0, 0, 3, 3}, {1, 1, 3, 3}, {2, 2, 3, 3},
                {3, 3, 3, 3}}},
        {9, 3, rowByRow(3, 9)},
        {16, 4, rowByRow(4, 16)},
        {25, 5, rowByRow(5, 25)},
        {32, 6, rowByRow(6, 32)},
        {64, 8, rowByRow(8, 64)},
    };
    for (const Row& row : table) {
        // A value no preset has, so the check fails if presetZones leaves the side unwritten.
        int side = -1;
        const QList<LayoutZone> zones = presetZones(row.count, &side);
        EXPECT_EQ(side, row.side) << row.count;
        EXPECT_EQ(cells(zones), row.zones) << row.count;
        for (const LayoutZone& z : zones) {
            EXPECT_TRUE(z.url.isEmpty() && z.acct.isEmpty() && z.pass.isEmpty() && z.ip.isEmpty()) << row.count;
            EXPECT_EQ(z.port, 0);
        }
    }
    // The 32 preset leaves (2, 5) .. (5, 5) empty.
    int side = 0;
    EXPECT_EQ(presetZones(32, &side).back().left, 1);
    // The side still holds 6 from the 32 preset, so the first count here shows that an unknown
    // preset resets it to 0 and does not merely leave it alone.
    for (int count : {0, 2, 3, 5, 7, 10, 36, 65, -4}) {
        EXPECT_TRUE(presetZones(count, &side).isEmpty()) << count;
        EXPECT_EQ(side, 0);
    }
}

TEST(WidgetLayout, EveryPixelBelongsToExactlyOneTile)
{
    // Sizes that do not divide evenly, and walls with fewer pixels than an 8 x 8 grid has columns
    // or rows, where some tiles must come out empty.
    const std::vector<QSize> walls = {{1920, 1080}, {1000, 700}, {641, 359}, {7, 5}, {333, 1}};
    // The 32 preset is left out because its unused cells would leave pixels without an owner.
    for (int count : {1, 4, 6, 8, 9, 16, 25, 64}) {
        int side = 0;
        const QList<LayoutZone> zones = presetZones(count, &side);
        for (const QSize& wall : walls) {
            // One counter per pixel, stored row by row.
            std::vector<int> owners(size_t(wall.width()) * size_t(wall.height()), 0);
            for (const LayoutZone& z : zones) {
                const QRect r = zoneGeometry(z.left, z.right, z.top, z.bottom, wall, side, side);
                // QRect's right and bottom are the last pixels inside, hence <=. Clamping to the
                // wall keeps the index inside the vector even for a tile that reaches too far;
                // that error is reported by the check after the loops.
                for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), wall.height() - 1); ++y)
                    for (int x = std::max(r.left(), 0); x <= std::min(r.right(), wall.width() - 1); ++x)
                        ++owners[size_t(y) * size_t(wall.width()) + size_t(x)];
                // No tile reaches past the wall.
                EXPECT_TRUE(r.isEmpty() || QRect(QPoint(0, 0), wall).contains(r))
                    << count << " " << wall.width() << "x" << wall.height();
            }
            int wrong = 0;
            // A gap leaves 0 and an overlap 2 or more, so both count as wrong.
            for (int n : owners)
                wrong += n != 1;
            EXPECT_EQ(wrong, 0) << count << " tiles on " << wall.width() << "x" << wall.height();
        }
    }
    // The 32 preset covers everything but its empty last-row cells.
    int side = 0;
    const QList<LayoutZone> zones = presetZones(32, &side);
    // Six columns on 600 pixels make cells of 100, so column 1 in row 5 starts at (100, 500).
    const QRect last = zoneGeometry(1, 1, 5, 5, {600, 600}, side, side);
    EXPECT_EQ(last, QRect(100, 500, 100, 100));
}

TEST(WidgetLayout, GeometryOfExactAndHostileZones)
{
    struct Row {
        int left, right, top, bottom, rows, cols;
        QSize wall;
        QRect expected;
    };
    // The third row shows the rounding: columns 0 to 1 of 3 on 1000 pixels end at 2 * 1000 / 3 =
    // 666, so the last pixel inside is 665. A grid without rows gives a null rectangle.
    const std::vector<Row> table = {
        {0, 0, 0, 0, 1, 1, {800, 600}, QRect(0, 0, 800, 600)},
        {1, 2, 0, 0, 3, 3, {900, 300}, QRect(300, 0, 600, 100)},
        {0, 1, 0, 1, 3, 3, {1000, 1000}, QRect(QPoint(0, 0), QPoint(665, 665))},
        // Out of the grid: it lies past the wall, and nothing overflows.
        {9, 9, 0, 0, 2, 2, {100, 100}, QRect(450, 0, 50, 50)},
        {-1, -1, 0, 0, 2, 2, {100, 100}, QRect(-50, 0, 50, 50)},
        {0, 0, 0, 0, 0, 2, {100, 100}, QRect()},
    };
    for (const Row& r : table)
        EXPECT_EQ(zoneGeometry(r.left, r.right, r.top, r.bottom, r.wall, r.rows, r.cols), r.expected)
            << r.left << "," << r.right;
    // Extreme stored values: clamped, finite, and outside the wall.
    for (const Cell& c : std::vector<Cell> {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, 0, 0},
             {0, INT_MAX, 0, INT_MAX}, {INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN}}) {
        const QRect g = zoneGeometry(c.left, c.right, c.top, c.bottom, {1920, 1080}, 1, 1);
        for (int v : {g.left(), g.right(), g.top(), g.bottom()})
            EXPECT_LE(std::abs(v), (1 << 24) + 1);
        // A zone starting at column 0 and row 0 may cover the wall, as the one from 0 to INT_MAX
        // does. The other three start elsewhere and must miss it.
        EXPECT_FALSE(g.intersects(QRect(0, 0, 1920, 1080)) && (c.left != 0 || c.top != 0));
    }
}

TEST(WidgetLayout, PresetRecognition)
{
    // Copies only the bounds and the square grid size, so recognition has nothing but geometry to
    // go by.
    auto presetOf = [](int count) {
        int side = 0;
        const QList<LayoutZone> zones = presetZones(count, &side);
        WidgetLayout layout;
        layout.rows = side;
        layout.cols = side;
        for (const LayoutZone& z : zones)
            layout.zones.append(WidgetZone {z.left, z.right, z.top, z.bottom});
        return layout;
    };
    // 8 and 25 can be laid out but are not recognised: they give 0, the same answer as a layout
    // that is no preset.
    const std::vector<std::pair<int, int>> presets = {
        {1, 1}, {4, 4}, {6, 6}, {8, 0}, {9, 9}, {16, 16}, {25, 0}, {32, 32}, {64, 64}};
    for (const auto& [count, expected] : presets)
        EXPECT_EQ(presetLayoutOf(presetOf(count)), expected) << count;

    struct Row {
        const char* name;
        WidgetLayout layout;
        int expected;
    };
    // Near misses: the right cells in another order, on another grid size, or with one zone
    // stretched all give 0. The last row is the counter-example, a hand-built grid that must be
    // recognised.
    const std::vector<Row> table = {
        {"2x2 column by column", layoutOf(2, 2, {{0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}}), 0},
        {"2x2 on a 3x3 grid", layoutOf(3, 3, rowByRow(2, 4)), 0},
        {"2x2 with rows 2, cols 3", layoutOf(2, 3, rowByRow(2, 4)), 0},
        {"4 zones, one spanning", layoutOf(2, 2, {{0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}}), 0},
        {"6 zones row by row", layoutOf(3, 3, rowByRow(3, 6)), 0},
        {"3 zones", layoutOf(3, 3, rowByRow(3, 3)), 0},
        {"9 zones of a 3x3 grid", layoutOf(3, 3, rowByRow(3, 9)), 9},
    };
    for (const Row& r : table)
        EXPECT_EQ(presetLayoutOf(r.layout), r.expected) << r.name;
}
