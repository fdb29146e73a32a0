// The Local Playback window on real recordings: the camera choice with preferred
// keys, a recording across midnight, the 23- and 25-hour days, zoom and follow, Mark
// in and out, closing during a scan, the refusal during a cleanup, and an export
// with progress, its outcome and its cancellation.
#include "ui/archive/local_archive_timeline.h"

#include "app/app_settings.h"
#include "tests/app/app_test_env.h"
#include "tests/archive/archive_fixture.h"
#include "ui/archive/local_archive_playback.h"
#include "ui/archive/local_archive_preview.h"
#include "ui/archive/local_archive_ruler.h"
#include "ui/archive/local_archive_window.h"
#include "ui/kit/prompt.h"

#include "ui_LocalArchiveTimeline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using LocalRecordingCatalog::Segment;

// Upper limit for one wait. qWaitFor returns as soon as its condition holds, so only a failing
// test spends the full 30 seconds.
constexpr int kDeadlineMs = 30000;

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Builds a local time, so the result depends on the zone in force. The fixture's Europe/Berlin
// must be set when this is called, and the same clock time lies at a different UTC offset on
// either side of a clock change.
qint64 at(const QDate& date, int h, int min, int s = 0)
{
    return QDateTime(date, QTime(h, min, s)).toMSecsSinceEpoch();
}

// Each test writes real segments into a temporary record folder, opens a window on them and drives
// its widgets directly. Members initialise in declaration order: env must exist before rec asks it
// for a folder, and the zone is set before a test computes a time. The default date is the day the
// clocks go back in Berlin, so every test that keeps it runs on a 25-hour day.
class ArchiveTimeline : public ::testing::Test {
protected:
    vxtest::AppTestEnv env;
    vxtest::LocalZone zone {"Europe/Berlin"};
    QString rec = env.folder("rec");
    QDate date = day(2026, 10, 25);

    ArchiveTimeline() { saveRecordPath(rec); }
    ~ArchiveTimeline() override
    {
        // The prompt handlers capture locals of the test body by reference, and those are already
        // gone here, so they must be dropped before anything else can call them.
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
        LocalArchiveWindow::setCleanupRunning(nullptr);
        // Members are destroyed only after this body, so waiting here lets pool tasks finish while
        // the record folder and the zone still exist.
        QThreadPool::globalInstance()->waitForDone();
        // processEvents does not deliver deleteLater requests posted outside a running event loop,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes one finished recording and returns its catalogue entry. The fixture records 25 frames
    // per second, so the default 100 frames last 4 seconds and 250 last 10. The name becomes the
    // label in the camera list, while the key made from the letter identifies the camera.
    Segment segment(char camera, qint64 start, int frames = 100, const QString& name = {})
    {
        vxtest::SegmentSpec spec;
        spec.folder = rec;
        spec.camera = vxtest::cameraKey(camera);
        spec.name = name.isEmpty() ? QStringLiteral("Camera %1").arg(camera) : name;
        spec.startUtcMs = start;
        spec.frames = frames;
        return vxtest::writeSegment(spec);
    }

    // A window on date, its first scan applied.
    std::unique_ptr<LocalArchiveTimeline> window(const QStringList& keys = {})
    {
        auto w = std::make_unique<LocalArchiveTimeline>(nullptr, keys);
        // The unique_ptr owns the window, so close() must not delete it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->ui->dateEdit->setDate(date);
        // EXPECT and not ASSERT: a fatal assertion returns without a value and would not compile
        // in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->scanning; }, kDeadlineMs));
        return w;
    }
    QStringList comboKeys(LocalArchiveTimeline& w)
    {
        QStringList keys;
        for (int i = 0; i < w.ui->cameraCombo->count(); ++i)
            keys << w.ui->cameraCombo->itemData(i).toString();
        return keys;
    }
};

// No segment is written here, so the first scan finds nothing and the window stays in its empty
// state.
TEST_F(ArchiveTimeline, LayoutAndStartState)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Local Playback"));
    EXPECT_EQ(w->size(), QSize(1030, 690));
    EXPECT_EQ(w->ruler->objectName(), QStringLiteral("archiveTimeline"));
    EXPECT_EQ(w->ui->zoomCombo->currentText(), QStringLiteral("10 minutes"));
    EXPECT_EQ(w->ui->zoomCombo->count(), 4);
    EXPECT_FALSE(w->ui->markInButton->isEnabled());
    EXPECT_FALSE(w->ui->cancelExportButton->isEnabled());
    EXPECT_EQ(w->ui->statusLabel->text(), QStringLiteral("No indexed finished recordings on this date."));
    EXPECT_EQ(w->ui->cameraCombo->currentIndex(), -1);
}

// The form asks for 1030x690; on a smaller screen the window shrinks into the
// available area with its title bar on the screen, centred on the console.
TEST_F(ArchiveTimeline, OpensInsideTheScreen)
{
    QWidget owner;
    ASSERT_NE(owner.screen(), nullptr);
    const QRect available = owner.screen()->availableGeometry();
    // Takes a quarter off each side, leaving a centred owner of half the screen: a width of 1920
    // becomes 960, starting at 480.
    owner.setGeometry(available.adjusted(available.width() / 4, available.height() / 4, -available.width() / 4,
        -available.height() / 4));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    LocalArchiveTimeline w(&owner, {});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // A widget with a parent is embedded in it unless it is flagged as a window. Only a top-level
    // window gets the frame that is measured below.
    w.setWindowFlag(Qt::Window);
    // Larger than the available area whatever the screen is, so the window has to shrink for the
    // check to pass.
    w.resize(available.size() + QSize(300, 200));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // frameGeometry includes the title bar and borders, which are known only once the window
    // system has shown the window. That is why the exposure wait comes first.
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                           << frame.height();
    w.close();
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(ArchiveTimeline, PreferredKeysChooseTheCamera)
{
    segment('a', at(date, 10, 0), 50, "Lobby");
    // Written second and with the later key, yet Gate sorts before Lobby. With no preference the
    // choice therefore has to come from the label and not from the key or the time.
    segment('b', at(date, 11, 0), 50, "Gate");
    struct Row {
        const char* name;
        QStringList keys;
        QString chosenKey;  // empty: the inserted "no recordings" item
        int count;
    } rows[] = {
        {"no preference: first by label", {}, vxtest::cameraKey('b'), 2},
        {"first preferred key with recordings", {vxtest::cameraKey('c'), vxtest::cameraKey('a')}, vxtest::cameraKey('a'), 2},
        {"preferred camera without recordings", {vxtest::cameraKey('c')}, QString(), 3},
    };
    for (const Row& row : rows) {
        auto w = window(row.keys);
        // The count is 3 in the last row because the two recorded cameras stay in the list and the
        // "no recordings" item is added to them. In the second row the camera without recordings
        // is passed over and nothing is added.
        EXPECT_EQ(w->ui->cameraCombo->count(), row.count) << row.name;
        EXPECT_EQ(w->ui->cameraCombo->currentData().toString(), row.chosenKey) << row.name;
        if (row.chosenKey.isEmpty()) {
            EXPECT_EQ(w->ui->cameraCombo->currentText(), QStringLiteral("Selected camera has no recordings on this date"));
            EXPECT_TRUE(w->ruler->segments.isEmpty());
            EXPECT_EQ(w->ui->recordingsTable->rowCount(), 0);
        } else {
            EXPECT_EQ(w->ruler->segments.size(), 1) << row.name;
        }
        w->close();
    }
    // Labels in order: Gate, Lobby.
    auto w = window();
    EXPECT_EQ(w->ui->cameraCombo->itemText(0), QStringLiteral("Gate"));
    EXPECT_EQ(w->ui->cameraCombo->itemText(1), QStringLiteral("Lobby"));
}

TEST_F(ArchiveTimeline, NoCameraRecordedKeepsTheListEmpty)
{
    // The "no recordings" item appears only beside cameras that did record. With an empty day even
    // a preferred key adds nothing.
    auto w = window({vxtest::cameraKey('c')});
    EXPECT_EQ(w->ui->cameraCombo->count(), 0);
    EXPECT_EQ(w->ui->cameraCombo->currentIndex(), -1);
}

TEST_F(ArchiveTimeline, RecordingAcrossMidnightAndDaysOfChangedLength)
{
    const QDate before = date.addDays(-1);
    // Runs from 23:59:58 to 00:00:02, so it belongs to both days and is listed on each.
    const Segment s = segment('a', at(before, 23, 59, 58), 100); // 4 s over midnight
    auto w = window();
    // The hour from 02:00 to 03:00 happens twice on this date. The day end must come from the next
    // local midnight, as adding 24 hours would lose the last hour.
    EXPECT_EQ(w->ruler->dayEndMs - w->ruler->dayStartMs, 25 * 3600000LL); // 2026-10-25
    ASSERT_EQ(w->ui->recordingsTable->rowCount(), 1);
    const QString start = w->ui->recordingsTable->item(0, 0)->text();
    // The start lies before the shown day, so the cell carries the date too. On its own day,
    // further down, the same recording shows the time alone.
    EXPECT_EQ(start, QDateTime::fromMSecsSinceEpoch(s.startUtcMs).toString("dd MMM HH:mm:ss"));
    EXPECT_EQ(w->ui->recordingsTable->item(0, 1)->text(), QStringLiteral("00:00:02"));
    EXPECT_EQ(w->ruler->selectionStartMs, w->ruler->dayStartMs); // the range starts at midnight
    EXPECT_EQ(w->ruler->selectionEndMs, s.startUtcMs + s.durationMs);
    // Emits the table's signal directly, which runs the click handler without needing the window
    // shown or a cell position.
    w->ui->recordingsTable->cellClicked(0, 0); // plays from midnight
    EXPECT_EQ(w->playback->currentWallMs, w->ruler->dayStartMs);

    w->ui->dateEdit->setDate(before);
    // Relies on setDate raising scanning before it returns. If the scan started later, this wait
    // would end at once and the checks would read the old table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scanning; }, kDeadlineMs));
    EXPECT_EQ(w->ui->recordingsTable->item(0, 0)->text(), QStringLiteral("23:59:58"));
    w->ui->dateEdit->setDate(day(2026, 3, 29));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scanning; }, kDeadlineMs));
    // On this date the clocks jump from 02:00 to 03:00, so one hour is missing.
    EXPECT_EQ(w->ruler->dayEndMs - w->ruler->dayStartMs, 23 * 3600000LL);
    EXPECT_EQ(w->ui->statusLabel->text(), QStringLiteral("No indexed finished recordings on this date."));
}

TEST_F(ArchiveTimeline, ZoomFollowsThePlayheadExceptForTheDay)
{
    const Segment s = segment('a', at(date, 14, 0), 100);
    auto w = window();
    w->ui->zoomCombo->setCurrentIndex(3); // 1 minute around the parked position
    EXPECT_EQ(w->ruler->viewEndMs - w->ruler->viewStartMs, 60000);
    // With nothing played yet the position is parked at the start of the recording. The one-minute
    // view is centred on it: 14:00:00 gives 13:59:30 to 14:00:30.
    EXPECT_EQ(w->ruler->viewStartMs, s.startUtcMs - 30000);
    const qint64 later = at(date, 18, 0);
    // Calls the position callback by hand, in place of a running player.
    w->playback->onPosition(later);
    EXPECT_EQ(w->ruler->viewStartMs, later - 30000); // followed
    // A non-zero pressMs is how the ruler says the button is down; the value itself does not
    // matter here. Moving the view then would shift the times under the pointer in the middle of a
    // drag.
    w->ruler->pressMs = 1;
    w->playback->onPosition(later + 600000);
    EXPECT_EQ(w->ruler->viewStartMs, later - 30000); // not while the button is held
    w->ruler->pressMs = 0;
    w->ui->zoomCombo->setCurrentIndex(0); // the day
    EXPECT_EQ(w->ruler->viewStartMs, w->ruler->dayStartMs);
    EXPECT_EQ(w->ruler->viewEndMs, w->ruler->dayEndMs);
    // 20:00 is already inside the full-day view, which must not be re-centred on the playhead.
    w->playback->onPosition(at(date, 20, 0));
    EXPECT_EQ(w->ruler->viewStartMs, w->ruler->dayStartMs);
}

TEST_F(ArchiveTimeline, MarkInAndOutKeepTheRangeOrdered)
{
    const Segment s = segment('a', at(date, 9, 0), 250); // 10 s
    auto w = window();
    // Loading the day selects the whole recording, so a range that can be exported exists before
    // anything is marked.
    EXPECT_EQ(w->exportSegments.size(), 1);
    EXPECT_TRUE(w->ui->exportButton->isEnabled());
    EXPECT_TRUE(w->ui->statusLabel->text().startsWith("Selection: 1 segment(s)."));
    w->playback->currentWallMs = s.startUtcMs + 2000;
    // The position report enables the mark buttons, while the marks themselves read currentWallMs.
    // The later steps therefore set only that field.
    w->playback->onPosition(s.startUtcMs + 2000);
    EXPECT_TRUE(w->ui->markInButton->isEnabled());
    w->ui->markOutButton->click(); // before From? no: From is the start
    EXPECT_EQ(w->ruler->selectionStartMs, s.startUtcMs);
    EXPECT_EQ(w->ruler->selectionEndMs, s.startUtcMs + 2000);
    // The range is 0 to 2 s here. Marking in at 5 s would put the start after the end, so both
    // become 5 s, and an empty range cannot be exported.
    w->playback->currentWallMs = s.startUtcMs + 5000;
    w->ui->markInButton->click(); // after To: To moves along
    EXPECT_EQ(w->ruler->selectionStartMs, s.startUtcMs + 5000);
    EXPECT_EQ(w->ruler->selectionEndMs, s.startUtcMs + 5000);
    EXPECT_FALSE(w->ui->exportButton->isEnabled());
    EXPECT_EQ(w->ui->statusLabel->text(),
              QStringLiteral("Select a covered range (up to six hours). An export cannot bridge a gap in recording."));
    w->playback->currentWallMs = s.startUtcMs + 1000;
    w->ui->markOutButton->click(); // before From: From moves along
    EXPECT_EQ(w->ruler->selectionStartMs, s.startUtcMs + 1000);
    EXPECT_EQ(w->ruler->selectionEndMs, s.startUtcMs + 1000);
}

TEST_F(ArchiveTimeline, ClosingDuringAScanDropsItsResult)
{
    segment('a', at(date, 9, 0), 50);
    auto w = std::make_unique<LocalArchiveTimeline>(nullptr, QStringList());
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(w->scanning);
    // Copied before closing, so the flag that close() sets can be checked apart from the window's
    // own member.
    const auto flag = w->cancelFlag;
    w->close();
    EXPECT_TRUE(flag->load());
    QThreadPool::globalInstance()->waitForDone();
    // The worker has ended by now, so a result it had queued would be delivered here. scanning
    // staying true proves that none was applied.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->scanning); // the result never arrived
    EXPECT_EQ(w->ui->cameraCombo->count(), 0);
}

TEST_F(ArchiveTimeline, OpenerRefusesDuringCleanupAndRaisesTheOpenWindow)
{
    QStringList prompts;
    Prompt::setHandler([&](const PromptRequest& r) {
        prompts << r.title + " | " + r.text;
        return QMessageBox::Ok;
    });
    LocalArchiveWindow::setCleanupRunning([] { return true; });
    EXPECT_FALSE(LocalArchiveWindow::open(nullptr, {}));
    EXPECT_EQ(prompts, QStringList {"Local playback | Wait for local recording cleanup to finish first."});
    EXPECT_FALSE(LocalArchiveWindow::isOpen());

    LocalArchiveWindow::setCleanupRunning([] { return false; });
    ASSERT_TRUE(LocalArchiveWindow::open(nullptr, {}));
    // Unlike the windows made by the fixture, this one deletes itself on closing. The QPointer
    // turns null when that happens, which the end of the test checks.
    QPointer<LocalArchiveTimeline> first = LocalArchiveWindow::current();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(LocalArchiveWindow::isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->scanning; }, kDeadlineMs));
    ASSERT_TRUE(LocalArchiveWindow::open(nullptr, {})); // only raised: no new scan
    EXPECT_EQ(LocalArchiveWindow::current(), first.data());
    EXPECT_FALSE(first->scanning);
    ASSERT_TRUE(LocalArchiveWindow::open(nullptr, {vxtest::cameraKey('b')})); // keys: a new scan
    EXPECT_TRUE(first->scanning);
    EXPECT_EQ(first->cameraKeys, QStringList {vxtest::cameraKey('b')});
    LocalArchiveWindow::close();
    // close() only requests the deletion; the object goes away when the posted event is delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(LocalArchiveWindow::isOpen());
}

TEST_F(ArchiveTimeline, ExportsTheSelectionAndReportsTheOutcome)
{
    const Segment s = segment('a', at(date, 9, 0), 250);
    const QString out = env.folder("out");
    QString asked;
    Prompt::setFileHandler([&](const FileRequest& r) {
        asked = r.caption + " | " + r.directory + " | " + r.filter;
        // Returned without a suffix, yet the file checked below is clip.mkv, so the window adds
        // the extension itself.
        return out + "/clip";
    });
    auto w = window();
    w->setRange(s.startUtcMs + 1000, s.startUtcMs + 8000);
    ASSERT_TRUE(w->ui->exportButton->isEnabled());
    w->ui->exportButton->click();
    // The box proposes the default name in a real folder, never the working folder.
    const QString proposed = asked.section(" | ", 1, 1);
    EXPECT_EQ(asked.section(" | ", 0, 0), QStringLiteral("Export local clip"));
    EXPECT_EQ(asked.section(" | ", 2, 2), QStringLiteral("Matroska video (*.mkv)"));
    EXPECT_TRUE(QFileInfo(proposed).isAbsolute()) << proposed.toStdString();
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Vextora-clip.mkv"));
    EXPECT_TRUE(QFileInfo(QFileInfo(proposed).absolutePath()).isDir()) << proposed.toStdString();
    // The file handler answers at once, so the click returns with the export already running in
    // the background. The date and the ruler are locked meanwhile, so the range cannot change
    // under it.
    EXPECT_TRUE(w->exporting);
    EXPECT_FALSE(w->ui->dateEdit->isEnabled());
    EXPECT_FALSE(w->ruler->isEnabled());
    EXPECT_TRUE(w->ui->cancelExportButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->exporting; }, kDeadlineMs));
    EXPECT_TRUE(w->ui->statusLabel->text().startsWith("Clip saved. Actual start: ")) << w->ui->statusLabel->text().toStdString();
    EXPECT_TRUE(w->ui->statusLabel->text().endsWith("no recorded audio in the clip."));
    EXPECT_TRUE(QFileInfo::exists(out + "/clip.mkv"));
    EXPECT_TRUE(w->ui->dateEdit->isEnabled());
    EXPECT_FALSE(w->ui->cancelExportButton->isEnabled());

    // The same name again: refused before any export starts; the box now opens
    // where the last clip went.
    w->ui->exportButton->click();
    EXPECT_EQ(asked.section(" | ", 1, 1), QDir(out).filePath("Vextora-clip.mkv"));
    EXPECT_FALSE(w->exporting);
    EXPECT_EQ(w->ui->statusLabel->text(), QStringLiteral("Choose a new name. An existing file will not be overwritten."));
}

TEST_F(ArchiveTimeline, CancelExportLeavesNothingBehind)
{
    // A long recording, so that the export is still running when Cancel is clicked.
    const Segment s = segment('a', at(date, 9, 0), 1500); // 60 s
    const QString out = env.folder("out");
    Prompt::setFileHandler([&](const FileRequest&) { return out + "/clip.MKV"; });
    auto w = window();
    w->setRange(s.startUtcMs + 100, s.startUtcMs + 59000);
    w->ui->exportButton->click();
    ASSERT_TRUE(w->exporting);
    w->ui->cancelExportButton->click();
    // Cancelling is only a request: exporting stays true until the worker has stopped, and the
    // disabled button prevents a second request.
    EXPECT_EQ(w->ui->statusLabel->text(), QStringLiteral("Cancelling export…"));
    EXPECT_FALSE(w->ui->cancelExportButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->exporting; }, kDeadlineMs));
    EXPECT_EQ(w->ui->statusLabel->text(), QStringLiteral("Export cancelled. No clip was saved."));
    // Hidden entries are listed too, so a partial file under a dot name would also fail the test.
    EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The window in its working states, checked and, with VX_SHOTS_DIR set, saved in the
// console's style sheet: recordings with a selection, a playing preview, an export
// in progress.
TEST_F(ArchiveTimeline, WorkingStatesOnScreen)
{
    const QString shots = qEnvironmentVariable("VX_SHOTS_DIR");
    QFile css(QStringLiteral(VX_SOURCE_DIR "/resources/VextoraClient.css"));
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    auto save = [&](QWidget* w, const char* name) {
        // Several rounds, because handling one event can post further layout and paint events.
        // They run even when no picture is saved.
        for (int i = 0; i < 5; i++)
            QApplication::processEvents();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            w->grab().save(shots + "/" + name + ".png");
        }
    };
    // Entrance covers 09:59:00 to 10:01:00 in two segments that touch, then has a gap until
    // 10:03:00. It sorts before Parking, so it is the camera chosen at the start.
    segment('a', at(date, 9, 59), 1500, "Entrance");
    const Segment s = segment('a', at(date, 10, 0), 1500, "Entrance");
    segment('a', at(date, 10, 3), 750, "Entrance");
    segment('b', at(date, 10, 0), 250, "Parking");
    const QString out = env.folder("out");
    Prompt::setFileHandler([&](const FileRequest&) { return out + "/clip.mkv"; });
    auto w = window();
    w->show();
    ASSERT_EQ(w->ui->cameraCombo->currentText(), QStringLiteral("Entrance"));
    ASSERT_EQ(w->ruler->segments.size(), 3);
    w->setRange(s.startUtcMs + 20000, s.startUtcMs + 50000);
    EXPECT_FALSE(w->ruler->recordingBar(s).isEmpty());
    save(w.get(), "archive-timeline-selection");

    w->playback->seekWall(s.startUtcMs + 20000, true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->playback->preview->image.isNull(); }, kDeadlineMs));
    // An image alone could be a still frame. The clock passing the seek point by half a second
    // shows that playback is advancing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback->currentWallMs > s.startUtcMs + 20500; }, kDeadlineMs));
    EXPECT_GT(w->ruler->playheadMs, s.startUtcMs + 20000);
    save(w.get(), "archive-timeline-playing");

    // 09:59:00 to 10:00:59 crosses the joint between the first two segments without a gap, so both
    // are exported and the one at 10:03 is left out.
    w->setRange(s.startUtcMs - 60000, s.startUtcMs + 59000);
    ASSERT_EQ(w->exportSegments.size(), 2);
    w->ui->exportButton->click();
    ASSERT_TRUE(w->exporting);
    // Also ends when the export does, since a fast one may finish before a percentage is seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->ui->statusLabel->text().endsWith(" %") || !w->exporting; }, kDeadlineMs));
    save(w.get(), "archive-timeline-exporting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->exporting; }, kDeadlineMs));
    EXPECT_TRUE(w->ui->statusLabel->text().startsWith("Clip saved.")) << w->ui->statusLabel->text().toStdString();
    w->close();
    // The style sheet belongs to the whole application and would otherwise carry over into later
    // tests.
    qApp->setStyleSheet(QString());
}

} // namespace
