// Live stream usage: the rate and sort rules as tables, then the window and the
// status bar over real streams (/h264-pcma at 25 fps and /Profile_1): the rates,
// rows against the status bar's total, a restarted stream, the empty state, a
// German locale and a parked tile not yet suspended.
#include "ui/live/live_media_usage.h"

#include "app/app_settings.h"
#include "archive/recording_env_archive.h"
#include "tests/ui/live/live_window_fixture.h"
#include "ui/live/live_opener.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QToolButton>

using namespace vxtest;
using namespace LiveMediaUsageRate;

namespace {

// Covers the rate and sort rules on made-up counters first, then the usage window and the status
// bar on real streams. A rate needs two samples of the same stream, so the stream tests refresh
// once for a baseline, wait, and refresh again. The usage window is refreshed by hand and the
// status bar by firing its timer, which also suspends parked tiles. Small helpers find the widgets
// and read numbers back in the current default locale, which the guard here can replace until the
// end of its scope.
struct LocaleGuard {
    QLocale saved;
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

LiveMediaUsage* usageOf(OnvifClient& window)
{
    return qobject_cast<LiveMediaUsage*>(window.liveOpener()->liveMediaUsageWindow());
}

// Needs the usage window to be open. After the window has been closed and reopened the table is a
// new one and must be looked up again.
QTableWidget* tableOf(OnvifClient& window)
{
    return window.liveOpener()->liveMediaUsageWindow()->findChild<QTableWidget*>(QStringLiteral("liveMediaUsageTable"));
}

// Reads the number in the default locale, so a German "1,25" is understood while the guard is
// active. Text that is no number, such as the dash for a missing rate, gives -1, which no real
// rate can be.
double number(const QString& text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    return ok ? v : -1;
}

double statusRx(OnvifClient& window)
{
    const QString text = window.findChild<QToolButton*>(QStringLiteral("btnMediaRx"))->text();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^RX (\\S+) Mb/s$")).match(text);
    return m.hasMatch() ? number(m.captured(1)) : -1;
}

} // namespace

// From 1000 to 126000 bytes in 1000 ms is 125000 * 8 = 1000000 bits per second, or 1.0 Mb/s, and
// 25 more frames give 25 fps. The late case has twice the growth over 2000 ms and so the same
// rates: the measured time counts, not the nominal interval.
TEST(LiveMediaUsage, RateTable)
{
    VideoWidget tile;
    VideoWidget other;
    Baseline base;
    base.tile = &tile;
    base.generation = 3;
    base.bytes = 1000;
    base.frames = 10;
    base.hasPlayer = true;
    auto now = [&](uint64_t generation, int64_t bytes, int64_t frames, bool player) {
        Baseline b;
        b.tile = &tile;
        b.generation = generation;
        b.bytes = bytes;
        b.frames = frames;
        b.hasPlayer = player;
        return b;
    };
    // Differs from the base only in its tile pointer. Matching counters are not enough; the
    // baseline must belong to the tile being measured.
    Baseline stale = base;
    stale.tile = &other;
    Baseline noPlayer = base;
    noPlayer.hasPlayer = false;
    const struct {
        const char* what;
        const Baseline* previous;
        Baseline current;
        int64_t elapsed;
        bool valid;
        double rx;
        double fps;
    } cases[] = {
        {"growth", &base, now(3, 126000, 35, true), 1000, true, 1.0, 25.0},
        {"late timer averages", &base, now(3, 251000, 60, true), 2000, true, 1.0, 25.0},
        {"no growth", &base, now(3, 1000, 10, true), 1000, true, 0.0, 0.0},
        {"no baseline", nullptr, now(3, 126000, 35, true), 1000, false, 0, 0},
        {"another tile at the address", &stale, now(3, 126000, 35, true), 1000, false, 0, 0},
        {"new generation", &base, now(4, 126000, 35, true), 1000, false, 0, 0},
        {"bytes went back", &base, now(3, 999, 35, true), 1000, false, 0, 0},
        {"frames went back", &base, now(3, 126000, 9, true), 1000, false, 0, 0},
        {"no player now", &base, now(3, 126000, 35, false), 1000, false, 0, 0},
        {"no player before", &noPlayer, now(3, 126000, 35, true), 1000, false, 0, 0},
        {"elapsed 0", &base, now(3, 126000, 35, true), 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        EXPECT_EQ(rate(c.previous, &tile, c.current, c.elapsed, row), c.valid);
        EXPECT_EQ(row.valid, c.valid);
        // The rejected cases expect 0 here, so a refused sample must not leave a half-computed
        // rate in the row.
        EXPECT_DOUBLE_EQ(row.rxMbps, c.rx);
        EXPECT_DOUBLE_EQ(row.fps, c.fps);
    }
}

TEST(LiveMediaUsage, SortTable)
{
    auto row = [](int tile, double rx, bool valid) {
        Row r;
        r.tileNumber = tile;
        r.rxMbps = rx;
        r.valid = valid;
        // The name holds the tile number and a mark for validity, so the sorted order can be
        // compared as a short list of texts.
        r.name = QString::number(tile) + (valid ? QStringLiteral("v") : QStringLiteral("-"));
        return r;
    };
    // Rows with a rate come first, by falling bitrate: 2.0, then the three at 1.5 by tile number
    // 0, 1, 2. Rows without a rate follow, also by tile number.
    QList<Row> rows = {row(3, 0, false), row(2, 1.5, true), row(0, 0, false), row(4, 2.0, true), row(1, 1.5, true),
        row(0, 1.5, true)};
    sortRows(rows);
    QStringList order;
    for (const Row& r : rows)
        order << r.name;
    EXPECT_EQ(order, QStringList({"4v", "0v", "1v", "2v", "0-", "3-"}));
}

// Two streams: 25 ± 3 decoded frames per second on /h264-pcma; over 5 s the rows'
// RX add up to the status bar's within 10 %; a restarted stream reads "—" once;
// closing and reopening starts afresh.
TEST(LiveMediaUsage, RowsFollowRealStreams)
{
    LiveWindowFixture f;
    // One hour, far longer than the test runs, so the window's own timer cannot move a baseline
    // between two manual refreshes.
    liveWindowTiming().usageRefreshMs = 3600000; // the test refreshes by hand
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* audio = f.addCamera({}, "h264-pcma");
    ONVIF_DEVICE_EX* plain = f.addCamera({}, "Profile_1");
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(plain, nullptr);

    // No stream: the empty state, and a zero rate in the status bar.
    f.window->findChild<QToolButton*>(QStringLiteral("btnMediaRx"))->click();
    ASSERT_NE(usageOf(*f.window), nullptr);
    QDialog* usageWindow = f.window->liveOpener()->liveMediaUsageWindow();
    // isVisibleTo asks whether the label would show if the window did, so the check does not
    // depend on the window being on the screen.
    EXPECT_TRUE(usageWindow->findChild<QLabel*>(QStringLiteral("labelEmpty"))->isVisibleTo(usageWindow));
    EXPECT_EQ(tableOf(*f.window)->rowCount(), 0);

    VideoWidget* a = f.play(0, audio, f.token(audio));
    VideoWidget* b = f.play(1, plain, f.token(plain));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    LiveMediaUsage* usage = usageOf(*f.window);
    QTableWidget* table = tableOf(*f.window);
    usage->refresh();
    // QTimer::timeout is a private signal that code outside the timer cannot emit directly, so it
    // is invoked by name. Firing it right after the refresh gives the status bar and the table
    // baselines from nearly the same moment.
    QMetaObject::invokeMethod(f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")), "timeout");
    ASSERT_EQ(table->rowCount(), 2);
    for (int r = 0; r < 2; r++) {
        EXPECT_EQ(table->item(r, 3)->text(), QStringLiteral("\u2014")) << "no rate before a second refresh";
        EXPECT_EQ(table->item(r, 4)->text(), QStringLiteral("\u2014"));
    }
    QTest::qWait(5000); // let five seconds of media arrive
    usage->refresh();
    // Both sides are sampled together again, so their rates cover nearly the same five seconds and
    // can be compared.
    QMetaObject::invokeMethod(f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")), "timeout");
    double rowsRx = 0;
    int audioRow = -1;
    for (int r = 0; r < table->rowCount(); r++) {
        rowsRx += number(table->item(r, 3)->text());
        // Column 1 holds the tile number counted from 1, so the tile played at index 0 reads "1".
        // The row has to be searched for because rows are sorted by bitrate.
        if (table->item(r, 1)->text() == QStringLiteral("1"))
            audioRow = r;
        EXPECT_EQ(table->item(r, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    ASSERT_GE(audioRow, 0);
    const double fps = number(table->item(audioRow, 4)->text());
    EXPECT_NEAR(fps, 25.0, 3.0);
    const double barRx = statusRx(*f.window);
    ASSERT_GT(barRx, 0);
    // The two samples are taken one after the other, not at one instant, so media arriving in
    // between is allowed for with a 10 % margin.
    EXPECT_NEAR(rowsRx, barRx, barRx * 0.10) << "rows " << rowsRx << " bar " << barRx;
    EXPECT_EQ(table->item(audioRow, 2)->text(), a->liveMediaProfile());
    saveShot(f.window->liveOpener()->liveMediaUsageWindow(), "live-stream-usage");
    // Highest bitrate first.
    EXPECT_GE(number(table->item(0, 3)->text()), number(table->item(1, 3)->text()));

    // A restarted stream: "—" once, then a rate again.
    usage->refresh();
    a->slotCloseVideo();
    // The same widget plays again, so the tile pointer matches the old baseline. The missing rate
    // below must therefore come from the restart of the stream.
    ASSERT_EQ(f.play(0, audio, f.token(audio)), a);
    usage->refresh();
    // Looks the tile up anew on each call, as sorting may move it. If it is not listed the text is
    // empty, which number() turns into -1, so the check for a positive rate fails.
    auto rxOfTile = [&](const QString& tileText) {
        for (int r = 0; r < table->rowCount(); r++)
            if (table->item(r, 1)->text() == tileText)
                return table->item(r, 3)->text();
        return QString();
    };
    EXPECT_EQ(rxOfTile(QStringLiteral("1")), QStringLiteral("\u2014"));
    QTest::qWait(1000);
    usage->refresh();
    EXPECT_GT(number(rxOfTile(QStringLiteral("1"))), 0.0);

    // Reopened: no baselines, no rates on the first refresh.
    f.window->liveOpener()->liveMediaUsageWindow()->close();
    // The closed window is removed by a deferred delete, which must be delivered before the
    // pointer is checked and a new window opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.window->liveOpener()->liveMediaUsageWindow(), nullptr);
    f.window->liveOpener()->showLiveMediaUsage();
    EXPECT_EQ(tableOf(*f.window)->item(0, 3)->text(), QStringLiteral("\u2014"));
}

// A German locale: decimal commas in the status bar and the table.
TEST(LiveMediaUsage, GermanLocaleGivesDecimalCommas)
{
    // Declared before the fixture, so the windows are built under the German locale and destroyed
    // before the old one is restored.
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    LiveWindowFixture f;
    liveWindowTiming().usageRefreshMs = 3600000;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera({}, "h264-pcma");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(f.play(0, device, f.token(device)), nullptr);
    f.window->liveOpener()->showLiveMediaUsage();
    LiveMediaUsage* usage = usageOf(*f.window);
    QTimer* tick = f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer"));
    // Sets the status bar's baseline. The table took its own when the usage window opened, so one
    // more refresh of each after the wait gives both a rate.
    QMetaObject::invokeMethod(tick, "timeout");
    QTest::qWait(1000);
    usage->refresh();
    QMetaObject::invokeMethod(tick, "timeout");
    // Bitrates are written with two decimals and frame rates with one; a decimal point in either
    // would fail the match.
    const QRegularExpression comma2(QStringLiteral("^\\d+,\\d\\d$"));
    const QRegularExpression comma1(QStringLiteral("^\\d+,\\d$"));
    const QString bar = f.window->findChild<QToolButton*>(QStringLiteral("btnMediaRx"))->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^RX \\d+,\\d\\d Mb/s$")).match(bar).hasMatch()) << bar.toStdString();
    QTableWidget* table = tableOf(*f.window);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(comma2.match(table->item(0, 3)->text()).hasMatch()) << table->item(0, 3)->text().toStdString();
    EXPECT_TRUE(comma1.match(table->item(0, 4)->text()).hasMatch()) << table->item(0, 4)->text().toStdString();
}

// A parked tile kept playing by its recording reads "Hidden"; when the recording
// ends it stays listed until the tick suspends it.
TEST(LiveMediaUsage, ParkedTileNotYetSuspendedReadsHidden)
{
    LiveWindowFixture f;
    liveWindowTiming().usageRefreshMs = 3600000;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    archive_register_recording_env();
    // The recording folder is set to a temporary one before the recording starts, and
    // QTemporaryDir removes it at the end.
    saveRecordPath(folder.path());
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* shown = f.addCamera({}, "h264-pcma");
    ONVIF_DEVICE_EX* parked = f.addCamera({}, "Profile_1");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(parked, nullptr);
    VideoWidget* a = f.play(0, shown, f.token(shown));
    VideoWidget* b = f.play(1, parked, f.token(parked));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->recording().setLocal(true));
    f.wall()->setLayoutMode(1);
    ASSERT_EQ(f.wall()->getWidget(0), a);
    // Changing the layout leaves the second tile out of the wall but does not suspend it, because
    // its recording still needs the stream.
    ASSERT_FALSE(b->openState().suspended);

    f.window->liveOpener()->showLiveMediaUsage();
    LiveMediaUsage* usage = usageOf(*f.window);
    QTableWidget* table = tableOf(*f.window);
    // Sorted, because the table orders its rows by bitrate, which varies from run to run.
    auto tileColumn = [&] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); r++)
            out << table->item(r, 1)->text();
        out.sort();
        return out;
    };
    EXPECT_EQ(tileColumn(), QStringList({QStringLiteral("1"), QStringLiteral("Hidden")}));

    ASSERT_TRUE(b->recording().setLocal(false));
    // Only the table is refreshed here, not the timer fired. With the recording over the tile has
    // no more reason to play, yet it stays listed because it is still running.
    usage->refresh();
    EXPECT_EQ(tileColumn(), QStringList({QStringLiteral("1"), QStringLiteral("Hidden")})) << "not yet suspended";

    // This tick does the suspending. The row goes at the next refresh of the table, so the order
    // of these two calls matters.
    QMetaObject::invokeMethod(f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")), "timeout");
    EXPECT_TRUE(b->openState().suspended);
    usage->refresh();
    EXPECT_EQ(tileColumn(), QStringList({QStringLiteral("1")}));
}
