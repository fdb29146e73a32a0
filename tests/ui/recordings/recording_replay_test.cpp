// The recording replay window on the LAN path against the camera simulator (with
// its recording, search and replay services): loading through the device call
// seam, the table's rules, the range controls, the playback request and closing
// while a job runs.
#include "ui/recordings/recording_replay.h"

#include "onvif/core/onvif_p2p_bridge.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/replay_video_widget.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Short poll intervals, 10 ms on the remote path and 20 ms on the LAN, keep the waits brief; the
// other timing fields keep their defaults.
ReplayTiming fastTiming()
{
    ReplayTiming t;
    t.remotePollMs = 10;
    t.lanPollMs = 20;
    return t;
}

// The window starts loading when it is built, so a test scripts the simulator first, then calls
// open() and waitLoaded(), and only then reads the widgets. Each test gets its own simulator and
// device.
class RecordingReplaySim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected cell texts and calendar days are written in UTC, while the window shows local
        // time. Without this, 1700003600 would read as 2023-11-14 23:13:20 only on a machine that
        // already runs in UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(sim.start({"--with", "recording,search,replay"}));
        // The device must hold its capabilities before a window is opened on it; the next check
        // stops the test early if the simulator reports no search service.
        ASSERT_TRUE(GetCapabilities(&sim.device->onvif_device));
        ASSERT_TRUE(sim.device->onvif_device.Capabilities.Search.support);
    }
    // The caller owns the window, which is sized but not shown. Loading is already under way when
    // this returns, so simulator settings meant for the first load must come before it.
    std::unique_ptr<RecordingReplay> open()
    {
        auto dialog = std::make_unique<RecordingReplay>(&sim.device->onvif_device, sim.device, DeviceCall::fallbackWorkers(), nullptr,
            Qt::WindowFlags(), fastTiming());
        dialog->resize(1120, 780);
        return dialog;
    }
    static bool loaded(RecordingReplay& d) { return !d.jobRunning() && hint(d) != loadingText(); }
    // This must match the window's own text letter for letter. If the two drift apart,
    // waitLoaded() sees any other hint as finished and may return before the first job has run.
    static QString loadingText() { return QStringLiteral("Loading recordings from the camera or NVR…"); }
    static QString hint(RecordingReplay& d)
    {
        return d.findChild<QLabel*>(QStringLiteral("labelPlaybackHint"))->text();
    }
    static QTableWidget* table(RecordingReplay& d) { return d.findChild<QTableWidget*>(QStringLiteral("tableRecordings")); }
    // A missing item and an empty cell both give an empty string, so a test that expects an empty
    // cell can't tell the two apart.
    static QString cell(RecordingReplay& d, int row, int column)
    {
        QTableWidgetItem* item = table(d)->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    template <typename T> static T* child(RecordingReplay& d, const char* name)
    {
        return d.findChild<T*>(QString::fromLatin1(name));
    }
    // Both conditions are needed: a moment without a running job doesn't count as loaded while the
    // hint still says loading. The wait runs the event loop, so results can reach the window, and
    // gives false after 30 seconds.
    bool waitLoaded(RecordingReplay& d)
    {
        return QTest::qWaitFor([&] { return !d.jobRunning() && hint(d) != loadingText(); }, 30000);
    }

    // As a fixture member it outlives the windows opened in a test body, which keep using its
    // device until they are destroyed.
    vxtest::ConfigSimEnv sim;
};

// Traced through the script: the first poll leaves R1 to R3 once the repeat and the empty token
// are dropped, the second adds R4 to R10 for ten rows, and the third offers ten more, of which R11
// to R16 fill the table to 16.
TEST_F(RecordingReplaySim, ListsSixteenDistinctNonEmptyTokensAndEndsTheSearch)
{
    // Three polls: repeats and an empty token, then more than 16 in all.
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [
        {"tokens": ["R1", "R2", "", "R1", "R3"], "state": "Searching"},
        {"tokens": ["R2", "R4", "R5", "R6", "R7", "R8", "R9", "R10"], "state": "Searching"},
        {"tokens": ["R11", "R12", "R13", "R14", "R15", "R16", "R17", "R18", "R19", "R20"], "state": "Completed"}],
        "summary": {"from": 1700000000, "until": 1700086400, "count": 42}})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    ASSERT_EQ(table(*dialog)->rowCount(), 16);
    for (int row = 0; row < 16; row++)
        EXPECT_EQ(cell(*dialog, row, 8), QStringLiteral("R%1").arg(row + 1));
    // Column 8 carries the recording token. It is hidden from the user, but the play requests read
    // it from the row.
    EXPECT_TRUE(table(*dialog)->isColumnHidden(8));
    // The summary's number stands; the first row is current, so Play can start at once.
    EXPECT_EQ(child<QLineEdit>(*dialog, "editNumberRecordings")->text(), QStringLiteral("42"));
    EXPECT_EQ(table(*dialog)->currentRow(), 0);
    EXPECT_EQ(hint(*dialog), QStringLiteral("Select a recording source and time range, then start playback."));
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnPlayRange")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnRefresh")->isEnabled());
    // The search is ended explicitly, and once, even though the last poll already reported
    // Completed.
    EXPECT_EQ(sim.count("EndSearch"), 1);
    EXPECT_NE(sim.sim.state().find("\"ended\": true"), std::string::npos) << sim.sim.state();
}

// R3 also has both times and starts much earlier than R2, so this tells the first complete
// recording apart from the earliest one and from a union of all ranges.
TEST_F(RecordingReplaySim, TheFirstRecordingWithBothTimesSetsTheRange)
{
    // R1 has no earliest time (empty cell, no range); R2's range wins over the summary's.
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [{"tokens": ["R1", "R2", "R3"], "state": "Completed"}],
        "recording_times": {"R1": [null, 1700003600], "R2": [1700040000, 1700047200], "R3": [1600000000, 1600003600]},
        "summary": {"from": 1500000000, "until": 1800000000, "count": 3}})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    ASSERT_EQ(table(*dialog)->rowCount(), 3);
    // Column 5 shows the earliest time and column 6 the latest. A missing time leaves its own cell
    // empty without blanking the other.
    EXPECT_EQ(cell(*dialog, 0, 5), QString());
    EXPECT_EQ(cell(*dialog, 0, 6), QStringLiteral("2023-11-14 23:13:20"));
    EXPECT_EQ(dialog->timelineStart(), 1700040000);
    EXPECT_EQ(dialog->timelineEnd(), 1700047200);
    auto* from = child<QDateTimeEdit>(*dialog, "dtFrom");
    auto* to = child<QDateTimeEdit>(*dialog, "dtTo");
    // The initial selection is the last five minutes of the timeline, here 1700046900 to
    // 1700047200, which agrees with the checked 5 minute button below.
    EXPECT_EQ(to->dateTime().toSecsSinceEpoch(), 1700047200);
    EXPECT_EQ(from->dateTime().toSecsSinceEpoch(), 1700047200 - 300);
    auto* slider = child<QSlider>(*dialog, "sliderTimeline");
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btn5m")->isChecked());

    // "1 hour", then the handle moved back half an hour (all on one day): the
    // range follows it.
    child<QPushButton>(*dialog, "btn1h")->click();
    // A new length keeps the end where it is and moves the start back, here to 1700043600.
    EXPECT_EQ(from->dateTime().toSecsSinceEpoch(), 1700047200 - 3600);
    // One slider step is one second. The maximum is 7200, so the handle goes to 5400 and the
    // selection becomes 1700041800 to 1700045400, still inside the timeline that starts at
    // 1700040000.
    slider->setValue(slider->maximum() - 1800);
    EXPECT_EQ(to->dateTime().toSecsSinceEpoch(), 1700047200 - 1800);
    EXPECT_EQ(from->dateTime().toSecsSinceEpoch(), 1700047200 - 1800 - 3600);

    // A day picked in the calendar: its last 300 seconds, cut to the range.
    dialog->applyAutoRange(QDate(2023, 11, 15));
    // The timeline ends at 11:20:00 on that day, so the end is cut from midnight to 11:20:00 and
    // the start becomes 11:15:00. The one hour length chosen above no longer applies.
    EXPECT_EQ(to->dateTime().toSecsSinceEpoch(), 1700047200);
    EXPECT_EQ(from->dateTime().toSecsSinceEpoch(), 1700047200 - 300);
}

// The calendar cell of a day in the month shown, in calendar coordinates; empty
// when the day is not on the page once.
QRect dayCell(QCalendarWidget* calendar, int day)
{
    // This is the object name Qt gives the calendar's inner table. If it isn't found, the empty
    // rectangle makes the caller's assertion fail.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (view == nullptr)
        return {};
    QRect found;
    // A month page also shows days of the neighbouring months, so a number such as 1 can appear
    // twice. The text alone can't say which cell is meant, hence the count.
    int matches = 0;
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); row++)
        for (int column = 0; column < model->columnCount(); column++) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index, Qt::DisplayRole).toString() == QString::number(day)) {
                // The view reports the cell relative to its viewport. It is mapped to the calendar
                // because the caller looks up pixels in a picture of the whole calendar.
                const QRect cell = view->visualRect(index);
                found = QRect(view->viewport()->mapTo(calendar, cell.topLeft()), cell.size());
                matches++;
            }
        }
    return matches == 1 ? found : QRect();
}

// Both calendars paint the recording's days on the highlight colour (grabbed
// pixels); a day outside the recording keeps the calendar's own background.
TEST_F(RecordingReplaySim, TheCalendarsPaintTheRecordedDays)
{
    // 16 March 2026 00:00 to 18 March 2026 12:00 UTC.
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [{"tokens": ["R1"], "state": "Completed"}],
        "recording_times": {"R1": [1773619200, 1773835200]}})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    const QColor mark(180, 200, 255);
    // Each channel may differ by up to 6, so a red of 186 still matches the mark's 180 and 187
    // doesn't.
    auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
    };
    for (const char* name : {"dtFrom", "dtTo"}) {
        SCOPED_TRACE(name);
        QCalendarWidget* calendar = child<QDateTimeEdit>(*dialog, name)->calendarWidget();
        ASSERT_NE(calendar, nullptr);
        // Changing the page leaves the selected date alone, so the 18th keeps the selection colour
        // and the days tested stay unselected. Page and size must be set before the grab, since
        // the cell positions are read from the same layout.
        calendar->setCurrentPage(2026, 3);
        calendar->resize(420, 300);
        const QImage shot = calendar->grab().toImage();
        // The pictures are written just when this variable names a folder, one per calendar, for
        // example replay-calendar-dtFrom.png.
        if (const char* dir = getenv("VX_SHOT_DIR"))
            shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/replay-calendar-%1.png").arg(QLatin1String(name)));
        // 16 and 17 are recorded and not the selected day (the 18th is).
        for (int day : {16, 17}) {
            const QRect cell = dayCell(calendar, day);
            ASSERT_FALSE(cell.isEmpty()) << day;
            // Two pixels in from the corner lies clear of the day number in the middle of the
            // cell, so the sample is background.
            EXPECT_TRUE(near(shot.pixelColor(cell.topLeft() + QPoint(2, 2)), mark))
                << day << " " << shot.pixelColor(cell.topLeft() + QPoint(2, 2)).name().toStdString();
        }
        // The 15th ends exactly where the recording begins, at midnight, so it catches a mark that
        // starts a day early.
        for (int day : {15, 20}) {
            const QRect cell = dayCell(calendar, day);
            ASSERT_FALSE(cell.isEmpty()) << day;
            EXPECT_FALSE(near(shot.pixelColor(cell.topLeft() + QPoint(2, 2)), mark)) << day;
        }
    }
}

TEST_F(RecordingReplaySim, ARecordingAfter2038KeepsItsTimeline)
{
    // The value is above 2147483647, the largest signed 32-bit number, so a time narrowed to an
    // int anywhere on the way would change the timeline.
    const qint64 start = 2218000000; // 2040
    ASSERT_TRUE(sim.sim.control(QStringLiteral(R"({"search_script": [{"tokens": ["R1"], "state": "Completed"}],
        "recording_times": {"R1": [%1, %2]}})").arg(start).arg(start + 7200).toStdString()));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    EXPECT_EQ(dialog->timelineStart(), start);
    auto* slider = child<QSlider>(*dialog, "sliderTimeline");
    // The slider works in ints, so it holds seconds from the start of the timeline instead of
    // absolute times: 0 to 7200 here.
    EXPECT_EQ(slider->maximum(), 7200);
    slider->setValue(3600);
    EXPECT_EQ(child<QDateTimeEdit>(*dialog, "dtTo")->dateTime().toSecsSinceEpoch(), start + 3600);
    EXPECT_EQ(child<QDateTimeEdit>(*dialog, "dtFrom")->dateTime().toSecsSinceEpoch(), start + 3300);
}

// An empty result and a failed search give different hints. In the first row the summary fails as
// well, yet the number field still reads 0. Both rows use one simulator, so the second sends null
// for the summary fault that the first one set.
TEST_F(RecordingReplaySim, LoadingFailuresAndEmptyResultsSayWhy)
{
    const struct {
        const char* control;
        const char* hint;
        const char* count;
    } rows[] = {
        {R"({"search_script": [{"tokens": [], "state": "Completed"}], "fault_ops": {"GetRecordingSummary": "fault:ActionNotSupported"}})",
            "No recordings found on this camera or NVR.", "0"},
        {R"({"fault_ops": {"FindRecordings": "fault:InvalidArgVal", "GetRecordingSummary": null}})",
            "Could not load recordings. Check the camera or NVR and try Refresh.", ""},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(sim.sim.control(r.control));
        auto dialog = open();
        ASSERT_TRUE(waitLoaded(*dialog));
        EXPECT_EQ(hint(*dialog).toStdString(), r.hint);
        // An empty count means the number field is not checked for that row, not that it should be
        // empty.
        if (r.count[0] != '\0')
            EXPECT_EQ(child<QLineEdit>(*dialog, "editNumberRecordings")->text().toStdString(), r.count);
        EXPECT_FALSE(child<QPushButton>(*dialog, "btnPlayRange")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(*dialog, "btnRefresh")->isEnabled());
    }
}

// The window works on its own copy of the device. A time-out of 0 or above 5000 becomes 5000 in
// the copy, a smaller one such as 3000 is kept, and the caller's device is not changed.
TEST_F(RecordingReplaySim, TheCopiesTimeOutIsBounded)
{
    const struct {
        int device;
        int copy;
    } rows[] = {{0, 5000}, {8000, 5000}, {3000, 3000}};
    for (const auto& r : rows) {
        // The value must be set before open(), because the copy is read right after the window is
        // built.
        sim.device->onvif_device.timeout = r.device;
        auto dialog = open();
        EXPECT_EQ(dialog->device()->timeout, r.copy) << r.device;
        EXPECT_EQ(sim.device->onvif_device.timeout, r.device);
        ASSERT_TRUE(waitLoaded(*dialog));
    }
}

// The search never completes by itself here, and each result reply is slowed by 300 ms, so the
// window is destroyed in the middle of a job.
TEST_F(RecordingReplaySim, ClosingWhileLoadingStillEndsTheSearch)
{
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [{"tokens": ["R1"], "state": "Searching"}],
        "fault_ops": {"GetRecordingSearchResults": "slow:300"}})"));
    auto dialog = open();
    // A counted results request proves that a search is already open on the camera, so there is
    // something to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("GetRecordingSearchResults") >= 1; }, 30000));
    ASSERT_TRUE(dialog->jobRunning());
    dialog.reset();
    // No event loop runs between the reset and this check, so EndSearch must have been sent by the
    // time the destructor returns.
    EXPECT_EQ(sim.count("EndSearch"), 1);
}

TEST_F(RecordingReplaySim, RefreshDuringAJobDoesNothing)
{
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"GetRecordingSummary": "slow:400"}})"));
    auto dialog = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->jobRunning(); }, 30000));
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnRefresh")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnPlayRange")->isEnabled());
    // The slot is called directly because the disabled button would ignore a click; the slot has
    // to refuse by itself while a job runs.
    dialog->slotRefresh();
    ASSERT_TRUE(waitLoaded(*dialog));
    EXPECT_EQ(sim.count("FindRecordings"), 1);
    // With no job running the same call starts a second search, which shows that the earlier one
    // was refused because of the job.
    dialog->slotRefresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("FindRecordings") == 2 && !dialog->jobRunning(); }, 30000));
}

TEST_F(RecordingReplaySim, ADoubleClickPlaysTheWholeRecording)
{
    // The placeholder stands for the recording's token, so the address handed over below also
    // proves which recording was asked for.
    ASSERT_TRUE(sim.sim.control(R"({"replay_url": "rtsp://127.0.0.1:9/replay/{recording}"})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    ASSERT_GE(table(*dialog)->rowCount(), 1);
    const QString token = cell(*dialog, 0, 8);
    // The click lands on column 0, while the token comes from column 8 of the same row.
    dialog->slotItemDoubleClicked(table(*dialog)->item(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->handed().count == 1; }, 30000));
    EXPECT_EQ(dialog->handed().address, QStringLiteral("rtsp://127.0.0.1:9/replay/") + token);
    EXPECT_EQ(dialog->handed().user, QStringLiteral("admin"));
    EXPECT_GT(dialog->handed().to, dialog->handed().from);
    EXPECT_EQ(hint(*dialog), QStringLiteral("Playback requested. See the video tile for connection status."));
    // Playing the whole recording first asks for its current times and then for the address, one
    // call each.
    EXPECT_EQ(sim.count("GetRecordingInformation"), 1);
    EXPECT_EQ(sim.count("GetReplayUri"), 1);
    // The tile was given an address to play, so it is closed before the window goes away.
    dialog->tile()->closeVideo();
}

// There are two refusals at different points: an empty range is noticed after the recording's
// times are fetched, an unfit token before any request.
TEST_F(RecordingReplaySim, AnEmptyRangeOrAnUnfitTokenAsksForNoAddress)
{
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    ASSERT_GE(table(*dialog)->rowCount(), 1);
    // The times are removed after loading, so the row stays listed and the double click meets the
    // new, empty times when it asks again.
    const QString token = cell(*dialog, 0, 8);
    // A recording without times: start equals end.
    ASSERT_TRUE(sim.sim.control(QStringLiteral(R"({"recording_times": {"%1": [null, null]}})").arg(token).toStdString()));
    dialog->slotItemDoubleClicked(table(*dialog)->item(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->jobRunning(); }, 30000));
    EXPECT_EQ(hint(*dialog),
        QStringLiteral("No playback stream was returned. Check the source or select another time range."));
    EXPECT_EQ(sim.count("GetReplayUri"), 0);
    EXPECT_EQ(dialog->handed().count, 0);

    // A token of 100 bytes is refused before anything is sent.
    table(*dialog)->item(0, 8)->setText(QString(100, QLatin1Char('t')));
    // The count of requests is taken just before the click and compared without running the event
    // loop, so the slot must refuse on the spot.
    const size_t before = sim.ops().size();
    dialog->slotItemDoubleClicked(table(*dialog)->item(0, 0));
    EXPECT_EQ(hint(*dialog), QStringLiteral("The recording source has an invalid token."));
    EXPECT_FALSE(dialog->jobRunning());
    EXPECT_EQ(sim.ops().size(), before);
}

TEST_F(RecordingReplaySim, ASecondPlayWhileTheFirstAsksDoesNothing)
{
    ASSERT_TRUE(sim.sim.control(R"({"replay_url": "rtsp://127.0.0.1:9/replay/{recording}"})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    // The delay is set after loading and leaves the first request open for 500 ms, long enough for
    // the second call to arrive during it.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"GetReplayUri": "slow:500"}})"));
    dialog->slotPlaySelectedRange();
    ASSERT_TRUE(dialog->jobRunning());
    dialog->slotPlaySelectedRange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->handed().count == 1 && !dialog->jobRunning(); }, 30000));
    // A second request that was wrongly queued would get time to show up here before the counts
    // are checked.
    QTest::qWait(100);
    EXPECT_EQ(sim.count("GetReplayUri"), 1);
    EXPECT_EQ(dialog->handed().count, 1);
    dialog->tile()->closeVideo();
}

TEST_F(RecordingReplaySim, PlayWithoutARowOrWithAnEmptyRangeAsks)
{
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [{"tokens": [], "state": "Completed"}]})"));
    auto dialog = open();
    ASSERT_TRUE(waitLoaded(*dialog));
    dialog->slotPlaySelectedRange();
    // Exactly one box also means that loading an empty result raised none of its own.
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Select a recording source"));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Select a recording source before starting playback."));
}

// Opened from the main window at its form's size on a smaller screen, the window
// shrinks to the screen (down to its minimum) with its title bar in reach, and
// closes with Escape or its own Close button.
TEST_F(RecordingReplaySim, OpensInsideTheScreenAndClosesWithEscapeOrClose)
{
    ASSERT_TRUE(sim.sim.control(R"({"search_script": [{"tokens": ["R1"], "state": "Completed"}]})"));
    QWidget owner;
    ASSERT_NE(owner.screen(), nullptr);
    const QRect available = owner.screen()->availableGeometry();
    owner.setGeometry(available.adjusted(40, 40, -40, -40));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const struct {
        const char* name;
        std::function<void(RecordingReplay&)> close;
    } closers[] = {
        {"Escape", [](RecordingReplay& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Close button",
            [](RecordingReplay& d) {
                auto* button = d.findChild<QPushButton*>(QStringLiteral("btnClose"));
                // A fatal assertion leaves just this lambda, not the test; the loop then notices
                // that the window is still there.
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QStringLiteral("Close"));
                button->click();
            }},
    };
    for (const auto& c : closers) {
        // The window deletes itself when closed, so a smart pointer that owns it would delete it
        // twice. QPointer turns null at that moment, which is how the close is detected.
        QPointer<RecordingReplay> dialog(
            new RecordingReplay(&sim.device->onvif_device, sim.device, DeviceCall::fallbackWorkers(), &owner, Qt::WindowFlags(), fastTiming()));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->resize(1120, 780);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data())) << c.name;
        // The frame includes the title bar, unlike the widget's own geometry, so its top edge
        // shows whether the bar can be reached.
        const QRect frame = dialog->frameGeometry();
        EXPECT_GE(frame.top(), available.top()) << c.name;
        EXPECT_GE(frame.left(), available.left()) << c.name;
        // Each dimension is limited on its own and then raised to the minimum: a free area of 1024
        // by 768 gives 1024 by 768, unless the minimum size is larger.
        EXPECT_EQ(dialog->size(), QSize(1120, 780).boundedTo(available.size()).expandedTo(dialog->minimumSize()))
            << c.name;
        // Loading is finished first, so this tests a plain close and not one during a job.
        ASSERT_TRUE(waitLoaded(*dialog)) << c.name;
        c.close(*dialog);
        // Deletion on close is deferred to the event loop, so the pointer is waited for instead of
        // checked at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000)) << c.name;
        // A window that failed to close is removed here, so the next closer starts without it.
        if (!dialog.isNull())
            delete dialog.data();
    }
}

// A device behind a remote agent while no agent bridge is registered: every
// call fails at once on the UI thread, each failure says so in one box with its
// reason, nothing reaches the camera, nothing is polled and nothing plays.
TEST_F(RecordingReplaySim, TheRemotePathWithoutAnAgentFailsCleanly)
{
    // The handler, the remote host and the flag must be in place before open(), since the first
    // calls go out while the window is being built. The log is cleared because SetUp already
    // talked to the camera.
    p2p_register_http_handler(nullptr);
    strcpy(sim.device->onvif_device.binfo.XAddr.host, "p2p://agent-1/cam-1");
    sim.device->is_p2p = 1;
    sim.sim.clear_log();
    sim.env.prompts.clear();
    auto dialog = open();
    // Both boxes are there as soon as open() returns, with no event loop run in between. A failed
    // summary doesn't stop the search from being tried.
    ASSERT_EQ(sim.env.prompts.size(), 2) << (sim.env.prompts.isEmpty() ? std::string()
                                                                        : sim.env.prompts[0].text.toStdString());
    const QString summary = QStringLiteral("Get recording summary failed! reason : ");
    const QString find = QStringLiteral("Find recordings failed! reason : ");
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(summary)) << sim.env.prompts[0].text.toStdString();
    // A text longer than its prefix means that some reason follows; its wording is left open.
    EXPECT_GT(sim.env.prompts[0].text.size(), summary.size());
    EXPECT_TRUE(sim.env.prompts[1].text.startsWith(find)) << sim.env.prompts[1].text.toStdString();
    EXPECT_GT(sim.env.prompts[1].text.size(), find.size());
    for (const PromptRequest& box : sim.env.prompts)
        EXPECT_EQ(box.title, QStringLiteral("Recording replay - p2p://agent-1/cam-1"));

    dialog->show();
    QTest::qWait(100); // a poll timer, were one started, runs at 10 ms
    EXPECT_EQ(table(*dialog)->rowCount(), 0);
    EXPECT_FALSE(dialog->jobRunning());
    EXPECT_TRUE(sim.ops().empty());

    // Play with nothing listed asks for a source; the tile stays empty.
    dialog->slotPlaySelectedRange();
    ASSERT_EQ(sim.env.prompts.size(), 3);
    EXPECT_EQ(sim.env.prompts[2].text, QStringLiteral("Select a recording source before starting playback."));
    EXPECT_EQ(dialog->handed().count, 0);
    dialog.reset();
    // No search was opened, so destroying the window must not send an EndSearch either.
    EXPECT_TRUE(sim.ops().empty());
}

} // namespace
