// Saved views and the startup view mark.
#include "app/live_workspace.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// Edges are inclusive cell indexes: (1, 1, 0, 1) covers column 1 in rows 0 and 1. Each tile gets
// the same channel, valid through its id alone, so a rejected view is never the channel's fault.
QVariantMap tileMap(int left, int right, int top, int bottom, bool sub = false)
{
    return QVariantMap {
        {QStringLiteral("left"), left},
        {QStringLiteral("right"), right},
        {QStringLiteral("top"), top},
        {QStringLiteral("bottom"), bottom},
        {QStringLiteral("channel"), LiveWorkspace::Channel {QStringLiteral("urn:a"), {}, 0, QStringLiteral("s")}.toMap()},
        {QStringLiteral("sub"), sub},
    };
}

QVariantMap viewMap(int rows, int cols, const QVariantList& tiles)
{
    return QVariantMap {{QStringLiteral("rows"), rows}, {QStringLiteral("cols"), cols}, {QStringLiteral("tiles"), tiles}};
}

TEST(LiveView, FromMapTable)
{
    // Dropping the key is not the same as left 0, which would fit a 2x2 view. A missing edge has
    // to reject the tile instead of reading as column 0.
    QVariantMap noLeft = tileMap(0, 0, 0, 0);
    noLeft.remove(QStringLiteral("left"));
    QVariantList many;
    // Lays single-cell tiles out row by row in 32 columns: i = 31 is column 31 of row 0, i = 32 is
    // column 0 of row 1 and i = 64 is column 0 of row 2. None overlap, so the 65th tile is refused
    // for the count alone, while the first 64 exactly fill 2 rows.
    for (int i = 0; i < 65; ++i)
        many.append(tileMap(i % 32, i % 32, i / 32, i / 32));
    QVariantList sixtyFour = many.mid(0, 64);
    struct Case {
        const char* name;
        QVariantMap map;
        int tiles; // 0: the empty view
    };
    // One bad tile empties the whole view; the good ones are not kept. In the shared cell case,
    // columns 0 to 1 of row 0 meet rows 0 to 1 of column 1 at column 1, row 0. A right edge of 2
    // fails in 2 columns because the last index is 1. 32 columns pass, 33 rows do not.
    const Case cases[] = {
        {"2x2 with one tile", viewMap(2, 2, {tileMap(1, 1, 0, 1, true)}), 1},
        {"uncovered cells are fine", viewMap(2, 2, {tileMap(0, 0, 0, 0), tileMap(1, 1, 1, 1)}), 2},
        {"64 tiles", viewMap(2, 32, sixtyFour), 64},
        {"65 tiles", viewMap(3, 32, many), 0},
        {"tile without left", viewMap(2, 2, {noLeft}), 0},
        {"two tiles share a cell", viewMap(2, 2, {tileMap(0, 1, 0, 0), tileMap(1, 1, 0, 1)}), 0},
        {"right beyond the columns", viewMap(2, 2, {tileMap(0, 2, 0, 0)}), 0},
        {"bottom before top", viewMap(2, 2, {tileMap(0, 0, 1, 0)}), 0},
        {"no tiles", viewMap(2, 2, {}), 0},
        {"33 rows", viewMap(33, 2, {tileMap(0, 0, 0, 0)}), 0},
        {"no rows", viewMap(0, 2, {tileMap(0, 0, 0, 0)}), 0},
        {"not a map", QVariantMap {{QStringLiteral("rows"), QStringLiteral("x")}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveWorkspace::View view = LiveWorkspace::View::fromMap(c.map);
        EXPECT_EQ(view.tiles.size(), c.tiles);
        EXPECT_EQ(view.isValid(), c.tiles > 0);
        if (c.tiles == 0) {
            EXPECT_EQ(view.rows, 0);
            EXPECT_EQ(view.cols, 0);
            continue;
        }
        // The map form reads back to the same map.
        EXPECT_EQ(view.toMap(), c.map);
    }
    const LiveWorkspace::View one = LiveWorkspace::View::fromMap(cases[0].map);
    EXPECT_EQ(one.tiles[0].kind, StreamKind::Sub);
    EXPECT_EQ(one.tiles[0].zone.bottom, 1);
    EXPECT_EQ(one.tiles[0].channel.source, QStringLiteral("s"));
    // A view carries no startup mark, so storing its map over a marked entry drops the mark.
    EXPECT_FALSE(one.toMap().contains(QStringLiteral("startup")));
}

TEST(LiveView, StartupMark)
{
    const QVariantMap plain = viewMap(1, 1, {tileMap(0, 0, 0, 0)});
    QVariantMap flagged = plain;
    flagged.insert(QStringLiteral("startup"), true);
    const QVariantMap views {{QStringLiteral("A"), plain}, {QStringLiteral("B"), flagged}, {QStringLiteral("C"), plain}};
    EXPECT_EQ(LiveWorkspace::startupViewName(views), QStringLiteral("B"));
    // Two marks are ambiguous, so neither name wins and the result is empty, as it is for no
    // views.
    const QVariantMap two {{QStringLiteral("A"), flagged}, {QStringLiteral("B"), flagged}};
    EXPECT_EQ(LiveWorkspace::startupViewName(two), QString());
    EXPECT_EQ(LiveWorkspace::startupViewName({}), QString());

    // An unknown name leaves the map as it is, flags included.
    EXPECT_EQ(LiveWorkspace::viewsWithStartup(two, QStringLiteral("Z")), two);
    // Moving the mark removes the key from B rather than setting it to false, which keeps unmarked
    // maps equal to plain ones.
    const QVariantMap moved = LiveWorkspace::viewsWithStartup(views, QStringLiteral("C"));
    EXPECT_EQ(LiveWorkspace::startupViewName(moved), QStringLiteral("C"));
    EXPECT_FALSE(moved.value(QStringLiteral("B")).toMap().contains(QStringLiteral("startup")));
    // An empty name clears each mark, unlike an unknown name, which changes nothing.
    const QVariantMap cleared = LiveWorkspace::viewsWithStartup(two, QString());
    EXPECT_EQ(cleared, (QVariantMap {{QStringLiteral("A"), plain}, {QStringLiteral("B"), plain}}));
    // The stored view itself reads the same with or without the mark.
    EXPECT_EQ(LiveWorkspace::View::fromMap(flagged).toMap(), plain);
}

} // namespace
