// The day ruler: bar geometry and click hit-testing as tables at a fixed width, the
// mouse (click, drags of 3 and 4 pixels, a miss with its tool tip) and its pixels.
#include "ui/archive/local_archive_ruler.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using LocalRecordingCatalog::Segment;

const qint64 kView = 1774778400000; // the view starts here; 1 pixel per second below

Segment rec(qint64 offsetMs, qint64 durationMs)
{
    Segment s;
    s.path = "/r.avi";
    s.camera = QString(64, 'a');
    s.startUtcMs = kView + offsetMs;
    s.durationMs = durationMs;
    return s;
}

// 416 pixels wide: the axis runs 8..408, 400 pixels for 400 seconds.
struct Ruler {
    LocalArchiveRuler widget;
    Ruler()
    {
        widget.resize(416, 58);
        widget.viewStartMs = kView;
        widget.viewEndMs = kView + 400000;
        widget.dayStartMs = kView;
        widget.dayEndMs = kView + 400000;
    }
};

void mouse(QWidget* w, QEvent::Type type, double x, Qt::MouseButtons held)
{
    const QPointF at(x, 20);
    QMouseEvent event(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(LocalArchiveRuler, RecordingBars)
{
    Ruler r;
    struct Row {
        const char* name;
        Segment segment;
        QRectF bar;
    } rows[] = {
        {"wide bar", rec(100000, 50000), QRectF(108, 13, 50, 18)},
        {"ends at the view start", rec(-5000, 5000), QRectF(0, 0, 0, 0)},
        {"starts at the view end", rec(400000, 5000), QRectF(0, 0, 0, 0)},
        {"narrow bar centred", rec(100000, 2000), QRectF(104, 13, 10, 18)},
        {"narrow bar at the axis start", rec(0, 1000), QRectF(8, 13, 10, 18)},
        {"narrow bar at the axis end", rec(399500, 500), QRectF(398, 13, 10, 18)},
        {"starts before the view", rec(-50000, 100000), QRectF(8, 13, 50, 18)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(r.widget.recordingBar(row.segment), row.bar) << row.name;

    // Pixels to times and back, at points exact in binary.
    EXPECT_EQ(r.widget.timeAt(108), kView + 100000);
    EXPECT_EQ(r.widget.timeAt(0), kView);        // clamped to the axis
    EXPECT_EQ(r.widget.timeAt(500), kView + 400000);
    EXPECT_EQ(r.widget.xOf(kView + 200000), 208);
    EXPECT_EQ(r.widget.xOf(kView - 1), 8);

    r.widget.resize(12, 58); // usable width 1: the minimum bar is cut to it
    EXPECT_EQ(r.widget.recordingBar(rec(100000, 1000)), QRectF(8, 13, 1, 18));
}

TEST(LocalArchiveRuler, PlaybackTimeOfAClick)
{
    Ruler r;
    // A wide bar 108..158, narrow bars 164.5..174.5, 180..190, 203.5..213.5, 213.5..223.5.
    r.widget.segments = {rec(100000, 50000), rec(160000, 3000), rec(175000, 4000), rec(200000, 1000),
                         rec(210000, 1000)};
    struct Row {
        const char* name;
        double x;
        qint64 t;
        qint64 played; // 0: nothing
    } rows[] = {
        {"inside a wide bar", 120, kView + 112000, kView + 112000},
        {"right tolerance of a wide bar", 159, kView + 151000, kView + 149900},
        {"left tolerance of a wide bar", 106.5, kView + 98500, kView + 100000},
        {"narrow bar", 170, kView + 162000, kView + 160000},
        {"between bars", 177, kView + 169000, 0},
        {"tie goes to the earlier", 213.5, kView + 205500, kView + 200000},
        {"nearer centre wins", 214, kView + 206000, kView + 210000},
        {"far right", 400, kView + 392000, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(r.widget.playbackTime(row.x, row.t), row.played) << row.name;
}

TEST(LocalArchiveRuler, ClicksAndDrags)
{
    Ruler r;
    r.widget.segments = {rec(100000, 50000)};
    QList<qint64> played;
    QList<QPair<qint64, qint64>> selected;
    r.widget.onPlay = [&](qint64 t) { played << t; };
    r.widget.onSelect = [&](qint64 from, qint64 to) { selected << qMakePair(from, to); };

    // A 3-pixel move is a click: plays the time under the release.
    mouse(&r.widget, QEvent::MouseButtonPress, 120, Qt::LeftButton);
    mouse(&r.widget, QEvent::MouseMove, 123, Qt::LeftButton);
    EXPECT_EQ(r.widget.selectionEndMs, 0); // no drag yet
    mouse(&r.widget, QEvent::MouseButtonRelease, 123, Qt::NoButton);
    EXPECT_EQ(played, QList<qint64> {r.widget.timeAt(123)});
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(r.widget.pressMs, 0);

    // A 4-pixel drag leftwards selects, earlier time first; the move already shows it.
    mouse(&r.widget, QEvent::MouseButtonPress, 140, Qt::LeftButton);
    mouse(&r.widget, QEvent::MouseMove, 136, Qt::LeftButton);
    EXPECT_EQ(r.widget.selectionStartMs, r.widget.timeAt(136));
    EXPECT_EQ(r.widget.selectionEndMs, r.widget.timeAt(140));
    mouse(&r.widget, QEvent::MouseButtonRelease, 136, Qt::NoButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], qMakePair(r.widget.timeAt(136), r.widget.timeAt(140)));
    EXPECT_EQ(played.size(), 1);

    // A miss: nothing called, a tool tip with the clicked time.
    mouse(&r.widget, QEvent::MouseButtonPress, 300, Qt::LeftButton);
    mouse(&r.widget, QEvent::MouseButtonRelease, 300, Qt::NoButton);
    EXPECT_EQ(played.size(), 1);
    EXPECT_EQ(selected.size(), 1);
    const QString tip = r.widget.missText(r.widget.timeAt(300));
    EXPECT_EQ(tip, QStringLiteral("No recording at %1. Click a purple section or a recording in the list.")
                       .arg(QDateTime::fromMSecsSinceEpoch(r.widget.timeAt(300)).toString("HH:mm:ss")));
    EXPECT_EQ(QToolTip::text(), tip);
    QToolTip::hideText();

    // Without recordings a press is ignored.
    r.widget.segments.clear();
    mouse(&r.widget, QEvent::MouseButtonPress, 120, Qt::LeftButton);
    EXPECT_EQ(r.widget.pressMs, 0);
    mouse(&r.widget, QEvent::MouseButtonRelease, 120, Qt::NoButton);
    EXPECT_EQ(played.size(), 1);
}

TEST(LocalArchiveRuler, PaintsTrackBarsSelectionAndPlayhead)
{
    Ruler r;
    r.widget.segments = {rec(100000, 50000)};
    r.widget.selectionStartMs = kView + 200000;
    r.widget.selectionEndMs = kView + 250000;
    r.widget.playheadMs = kView + 292000; // x = 300
    const QImage image = r.widget.grab().toImage();
    EXPECT_EQ(image.pixelColor(60, 20), QColor("#262331"));  // track
    EXPECT_EQ(image.pixelColor(130, 22), QColor("#a67cdd")); // bar
    const QColor overlay = image.pixelColor(230, 22);        // selection over the track
    const double a = 72.0 / 255.0;
    EXPECT_NEAR(overlay.red(), 0x26 * (1 - a) + 205 * a, 3);
    EXPECT_NEAR(overlay.green(), 0x23 * (1 - a) + 148 * a, 3);
    EXPECT_NEAR(overlay.blue(), 0x31 * (1 - a) + 249 * a, 3);
    EXPECT_EQ(image.pixelColor(299, 20), QColor("#f5cd89")); // playhead
    EXPECT_EQ(image.pixelColor(200, 20), QColor("#262331")); // track away from everything

    // An empty view draws the track alone.
    r.widget.viewEndMs = r.widget.viewStartMs;
    const QImage empty = r.widget.grab().toImage();
    EXPECT_EQ(empty.pixelColor(130, 22), QColor("#262331"));
}

} // namespace
