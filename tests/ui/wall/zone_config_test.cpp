// The custom layout zone editor offscreen: drag gestures as a table of mouse events
// (including a press on the corner pixel, which starts a drag), the context menu,
// text drops checked as stream addresses, grid sizes outside 1..64 and the paint.
#include "ui/wall/zone_config.h"

#include "tests/app/app_test_env.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 160 x 90 editor of 9 rows and 16 columns: cells of 10 x 10 pixels.
struct Editor {
    // Declared before zones, so it is built first and destroyed last: the widget lives wholly
    // inside the test environment.
    vxtest::AppTestEnv env;
    ZoneConfig zones;
    Editor()
    {
        zones.resize(160, 90);
        zones.show();
        // Delivers the pending show and resize events, so the gestures that follow meet a widget
        // already at 160 x 90.
        QApplication::processEvents();
    }
    // Synthetic events, as the platform delivers them (QTest takes (0, 0) for the
    // widget's centre, and the corner pixel is one of the cases).
    void drag(QPoint from, const QList<QPoint>& moves)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& to : moves)
            moveHeld(to);
        // The release comes at the last move, or at the press point when there was none. Its held
        // set is empty because Qt leaves the button being released out of buttons().
        send(QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last(), Qt::LeftButton, Qt::NoButton);
    }
    // A move has no button of its own, so the left button appears only in the held set.
    void moveHeld(QPoint to) { send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), zones.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&zones, &event);
    }
    bool dropText(QPoint at, const QByteArray& text)
    {
        // The events keep just a pointer to this object, so it has to outlive both of them.
        QMimeData mime;
        mime.setData(QStringLiteral("text/plain"), text);
        // As a drag delivers it: the drop follows the entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zones, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zones, &drop);
        return drop.isAccepted();
    }
};

// Inclusive cell bounds, columns before rows: {1, 3, 1, 2} is columns 1 to 3 of rows 1 to 2.
struct Cells {
    int left, right, top, bottom;
};

// Compares the geometry alone; a zone's address and login fields need checks of their own.
bool operator==(const LayoutZone& zone, const Cells& cells)
{
    return zone.left == cells.left && zone.right == cells.right && zone.top == cells.top
        && zone.bottom == cells.bottom;
}

TEST(ZoneConfig, StartsEmptyNineBySixteen)
{
    Editor e;
    EXPECT_EQ(e.zones.rows(), 9);
    EXPECT_EQ(e.zones.cols(), 16);
    EXPECT_TRUE(e.zones.getZoneList().isEmpty());
    EXPECT_TRUE(e.zones.acceptDrops());
    // With tracking on, Qt sends moves even while no button is held.
    EXPECT_TRUE(e.zones.hasMouseTracking());
}

TEST(ZoneConfig, DragGestures)
{
    struct Gesture {
        QPoint from;
        QList<QPoint> moves;
    };
    struct Case {
        const char* name;
        // These zones stay in the editor, so they also head the expected list.
        QList<Gesture> before; // zones drawn first
        Gesture gesture;
        QList<Cells> zones;    // every zone afterwards, in creation order
    };
    // Dividing a pixel by 10 gives its cell: (55, 35) is column 5, row 3. In the crossing case the
    // first drag fills column 4 over rows 0 to 8. The second starts at column 1, row 4 and reaches
    // column 3; the move to column 6 would cover column 4, so the zone stays at columns 1 to 3.
    const Case cases[] = {
        {"press and release without a move adds nothing", {}, {{55, 35}, {}}, {}},
        {"one pixel with the button held adds one cell", {}, {{55, 35}, {{56, 36}}}, {{5, 5, 3, 3}}},
        {"a drag spans the cells of both corners", {}, {{15, 15}, {{35, 25}}}, {{1, 3, 1, 2}}},
        {"a drag backwards spans the same cells", {}, {{35, 25}, {{15, 15}}}, {{1, 3, 1, 2}}},
        {"positions outside the grid are clamped", {}, {{150, 80}, {{400, 400}}}, {{15, 15, 8, 8}}},
        {"a drag starting inside a zone adds nothing", {{{15, 15}, {{35, 25}}}}, {{25, 20}, {{85, 75}}},
            {{1, 3, 1, 2}}},
        {"a drag ending inside a zone is not followed there", {{{15, 15}, {{35, 25}}}},
            {{75, 55}, {{65, 55}, {25, 20}}}, {{1, 3, 1, 2}, {6, 7, 5, 5}}},
        {"crossing an occupied cell freezes the rectangle at its last free extent",
            {{{45, 5}, {{45, 85}}}}, {{15, 45}, {{35, 45}, {65, 45}}}, {{4, 4, 0, 8}, {1, 3, 4, 4}}},
        {"a press on the corner pixel starts a drag", {}, {{0, 0}, {{15, 15}}}, {{0, 1, 0, 1}}},
        {"a drag from the corner to a cell's edge", {}, {{0, 0}, {{0, 1}}}, {{0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so no zone carries over from the one before.
        Editor e;
        for (const Gesture& g : c.before)
            e.drag(g.from, g.moves);
        e.drag(c.gesture.from, c.gesture.moves);
        const QList<LayoutZone> zones = e.zones.getZoneList();
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(zones.size(), c.zones.size());
        for (int i = 0; i < zones.size(); i++) {
            EXPECT_TRUE(zones[i] == c.zones[i]) << "zone " << i << ": " << zones[i].left << ".." << zones[i].right
                                                << " x " << zones[i].top << ".." << zones[i].bottom;
            // Drawing gives a zone its place only; the stream fields stay blank until something
            // fills them.
            EXPECT_TRUE(zones[i].url.isEmpty() && zones[i].acct.isEmpty() && zones[i].pass.isEmpty()
                && zones[i].ip.isEmpty() && zones[i].port == 0);
        }
    }
}

TEST(ZoneConfig, RightButtonStartsNoDrag)
{
    Editor e;
    e.send(QEvent::MouseButtonPress, QPoint(15, 15), Qt::RightButton, Qt::RightButton);
    // This move claims the left button is held although the right one was pressed, so the press
    // itself must decide whether a drag begins.
    e.moveHeld(QPoint(35, 35));
    e.send(QEvent::MouseButtonRelease, QPoint(35, 35), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(e.zones.getZoneList().isEmpty());
}

TEST(ZoneConfig, ContextMenuOffersWhatThePointAllows)
{
    Editor e;
    EXPECT_EQ(e.zones.contextMenuAt(QPoint(50, 50)), nullptr) << "no zones: no menu";

    e.drag({15, 15}, {{35, 25}});
    e.drag({75, 55}, {{95, 75}});
    auto texts = [](const QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions())
            out.append(a->text());
        return out;
    };
    // Column 14, row 0: in neither of the two zones, which cover columns 1 to 3 and 7 to 9.
    std::unique_ptr<QMenu> outside = e.zones.contextMenuAt(QPoint(140, 5));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(texts(*outside), QStringList({"Clear Zones"}));

    std::unique_ptr<QMenu> onZone = e.zones.contextMenuAt(QPoint(25, 20));
    ASSERT_NE(onZone, nullptr);
    EXPECT_EQ(texts(*onZone), QStringList({"Del Zone", "Clear Zones"}));
    // Entry 0 is "Del Zone", as just checked. Triggering the action directly runs the command
    // without opening the menu, which would wait for a user.
    onZone->actions().at(0)->trigger();
    ASSERT_EQ(e.zones.getZoneList().size(), 1);
    // The surviving zone has moved up to index 0. The parentheses keep the macro from splitting
    // its argument at the commas inside the braces.
    EXPECT_TRUE(e.zones.getZoneList().at(0) == (Cells {7, 9, 5, 7}));

    // The freed cells can be dragged over again.
    e.drag({5, 5}, {{45, 45}});
    // The drag covers columns 0 to 4 of rows 0 to 4, which takes in all the cells of the deleted
    // zone; the new zone goes to the end of the list.
    ASSERT_EQ(e.zones.getZoneList().size(), 2);
    EXPECT_TRUE(e.zones.getZoneList().at(1) == (Cells {0, 4, 0, 4}));

    std::unique_ptr<QMenu> clear = e.zones.contextMenuAt(QPoint(80, 60));
    ASSERT_NE(clear, nullptr);
    clear->actions().at(1)->trigger();
    EXPECT_TRUE(e.zones.getZoneList().isEmpty());
    // Corner to corner over the whole grid, so a single cell still marked as occupied would keep
    // the zone from reaching this size.
    e.drag({5, 5}, {{155, 85}});
    ASSERT_EQ(e.zones.getZoneList().size(), 1);
    EXPECT_TRUE(e.zones.getZoneList().at(0) == (Cells {0, 15, 0, 8})) << "every cell is free again";
}

TEST(ZoneConfig, TextDropsTakeOnlyPlayableAddresses)
{
    struct Case {
        const char* name;
        QByteArray text;
        // A refused text is told by the url staying empty, as it is on a newly drawn zone.
        QString url; // empty: the drop changes nothing
    };
    // The prefix is 17 bytes long, which makes 600 in total. It is a well-formed RTSP address, so
    // its length is the only thing that sets it apart from the accepted ones.
    const QByteArray longText = "rtsp://127.0.0.1/" + QByteArray(600 - 17, 'a');
    const Case cases[] = {
        {"an RTSP address", "rtsp://127.0.0.1:8554/h264", "rtsp://127.0.0.1:8554/h264"},
        {"trimmed", "  rtsps://cam.example:322/live \n", "rtsps://cam.example:322/live"},
        {"an HTTPS tunnel", "https://10.0.0.5/stream", "https://10.0.0.5/stream"},
        {"a 600-byte text", longText, QString()},
        {"two lines", "rtsp://127.0.0.1/a\nrtsp://127.0.0.1/b", QString()},
        {"a file address", "file:///x", QString()},
        {"a scheme no tile plays", "ftp://127.0.0.1/x", QString()},
        {"plain words", "front door", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.drag({15, 15}, {{35, 25}});
        e.dropText(QPoint(25, 20), c.text);
        ASSERT_EQ(e.zones.getZoneList().size(), 1);
        EXPECT_EQ(e.zones.getZoneList().at(0).url, c.url);
    }
    // Outside every zone nothing changes.
    Editor e;
    e.drag({15, 15}, {{35, 25}});
    // Column 12, row 7, well away from the zone at columns 1 to 3.
    e.dropText(QPoint(120, 70), "rtsp://127.0.0.1:8554/h264");
    EXPECT_TRUE(e.zones.getZoneList().at(0).url.isEmpty());
}

TEST(ZoneConfig, DragEnterWantsPlainText)
{
    Editor e;
    for (const auto& [format, accepted] : {std::pair {"text/plain", true}, std::pair {"application/x-other", false}}) {
        QMimeData mime;
        // Both rounds carry the same address, so the format name alone decides the outcome.
        mime.setData(QString::fromLatin1(format), "rtsp://127.0.0.1/x");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts from refused, so an accepted event at the end means that the widget accepted it.
        enter.setAccepted(false);
        QApplication::sendEvent(&e.zones, &enter);
        EXPECT_EQ(enter.isAccepted(), accepted) << format;
    }
}

TEST(ZoneConfig, GridSizesOutsideOneToSixtyFourChangeNothing)
{
    struct Case {
        int rows, cols;
        // True when the new size is taken, which also removes the drawn zones. Setting the current
        // 9 x 16 again counts as no change and keeps them.
        bool changes;
    };
    const Case cases[] = {
        {0, 16, false}, {9, 0, false}, {65, 16, false}, {9, 65, false}, {-1, 16, false}, {9, -1, false},
        {9, 16, false}, {9, 17, true}, {64, 64, true}, {1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        Editor e;
        e.drag({15, 15}, {{35, 25}});
        e.zones.setGridSize(c.rows, c.cols);
        EXPECT_EQ(e.zones.getZoneList().isEmpty(), c.changes);
        EXPECT_EQ(e.zones.rows(), c.changes ? c.rows : 9);
        EXPECT_EQ(e.zones.cols(), c.changes ? c.cols : 16);
        // Painting and dragging still work on whatever grid is in force.
        e.zones.grab();
        // No result is checked here, because the cell size differs from case to case: at 64 x 64 a
        // cell is 2.5 pixels wide and about 1.4 high.
        e.drag({2, 2}, {{3, 3}});
    }
}

// Relative luminance contrast of two colours (1 = none, 21 = black on white).
double contrast(const QColor& a, const QColor& b)
{
    // Linearises each sRGB channel and then weights it; the weights add up to 1, so black gives 0
    // and white gives 1.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black is 1.05 / 0.05 = 21.
    return la > lb ? la / lb : lb / la;
}

// Zones stand out from the free grid: a fill of their own and an edge an operator
// sees at a glance; the address reads in light text inside the zone.
TEST(ZoneConfig, PaintsZonesThatStandOutWithTheirAddress)
{
    Editor e;
    e.zones.resize(320, 180); // cells of 20 x 20
    QApplication::processEvents();
    e.drag({30, 30}, {{150, 110}}); // cells 1..7 x 1..5
    // The coordinates below match widget coordinates at a device pixel ratio of 1; at another
    // ratio the grabbed image has a different size.
    const QImage before = e.zones.grab().toImage();
    const QColor fill = before.pixelColor(90, 70);
    const QColor free = before.pixelColor(250, 150);
    // The zone begins at x = 20, so this samples its border two pixels in from the left side.
    const QColor edge = before.pixelColor(22, 70);
    EXPECT_GE(contrast(fill, free), 1.4) << "zone fill against a free cell";
    EXPECT_GE(contrast(edge, free), 4.5) << "zone edge against a free cell";
    EXPECT_GE(contrast(edge, fill), 3.0) << "zone edge against its fill";
    // Counts the pixels that contrast with the fill as readable text would. The scan stays at
    // least 5 pixels inside the zone, which spans x 20 to 159 and y 20 to 119, to leave out the
    // border.
    auto textPixels = [&fill](const QImage& image) {
        int n = 0;
        for (int y = 25; y < 115; y++)
            for (int x = 25; x < 150; x++)
                n += contrast(image.pixelColor(x, y), fill) >= 4.5;
        return n;
    };
    // The zero baseline ties the pixels counted after the drop to the address.
    EXPECT_EQ(textPixels(before), 0);
    e.dropText(QPoint(90, 70), "rtsp://127.0.0.1/cam");
    EXPECT_GT(textPixels(e.zones.grab().toImage()), 20) << "the address is drawn in the zone";
}

} // namespace
