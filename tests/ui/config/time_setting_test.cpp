// The date and time dialog: the one-second tick, the request Confirm builds, and
// the dialog on the camera simulator (time zone entities, modes, failures).
#include "ui/config/time_setting.h"

#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Checks the calendar arithmetic and the building of the request through static functions that
// need no camera, then runs the whole dialog against the simulator. In the dialog tests the
// constructor starts the read, and the clock line stays empty until a time has arrived, so it
// serves as the sign that reading is done. Confirm then sends the request, and the dialog is
// accepted only when the camera takes it. Faults and zone values are set in the simulator before
// the dialog is built, as the first read would otherwise miss them.
onvif_DateTime at(int y, int mo, int d, int h, int mi, int s)
{
    onvif_DateTime t {};
    t.Date.Year = y;
    t.Date.Month = mo;
    t.Date.Day = d;
    t.Time.Hour = h;
    t.Time.Minute = mi;
    t.Time.Second = s;
    return t;
}

// Zero-padded fields give one comparable string, which also makes a failed row readable. A time
// that was never read prints as all zeros.
std::string text(const onvif_DateTime& t)
{
    char out[64];
    snprintf(out, sizeof(out), "%04d-%02d-%02d %02d:%02d:%02d", t.Date.Year, t.Date.Month, t.Date.Day, t.Time.Hour,
        t.Time.Minute, t.Time.Second);
    return out;
}

// The February rows cover the leap year rule: 2024 divides by 4, 2100 divides by 100 but not by
// 400, and 2000 divides by 400. The December row has to carry through every field up to the year.
TEST(TimeSettingTick, CarriesAcrossDaysMonthsAndYears)
{
    const struct {
        onvif_DateTime from;
        const char* to;
    } cases[] = {
        {at(2024, 2, 28, 23, 59, 59), "2024-02-29 00:00:00"},
        {at(2023, 2, 28, 23, 59, 59), "2023-03-01 00:00:00"},
        {at(2100, 2, 28, 23, 59, 59), "2100-03-01 00:00:00"},
        {at(2000, 2, 28, 23, 59, 59), "2000-02-29 00:00:00"},
        {at(2025, 4, 30, 23, 59, 59), "2025-05-01 00:00:00"},
        {at(2025, 12, 31, 23, 59, 59), "2026-01-01 00:00:00"},
        {at(2025, 6, 1, 10, 20, 30), "2025-06-01 10:20:31"},
        {at(2025, 6, 1, 10, 59, 59), "2025-06-01 11:00:00"},
        // A month outside 1..12: every day is the last one.
        {at(2025, 13, 5, 23, 59, 59), "2026-01-01 00:00:00"},
        // Never read: all zero, and the tick still moves on from it.
        {at(0, 0, 0, 0, 0, 0), "0000-00-00 00:00:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(TimeSetting::tick(c.from)), c.to) << text(c.from);
    EXPECT_EQ(TimeSetting::getDaysInMonth(2024, 2), 29);
    EXPECT_EQ(TimeSetting::getDaysInMonth(1900, 2), 28);
    // A month outside the calendar has no days; the result is 0 and not a failure.
    EXPECT_EQ(TimeSetting::getDaysInMonth(2024, 0), 0);
    EXPECT_TRUE(TimeSetting::isLeapYear(2000));
    EXPECT_FALSE(TimeSetting::isLeapYear(2100));
}

// The first argument picks the source of the time: 0 the computer's clock, 1 NTP, 2 the time set
// by hand. Both times are passed in every call and differ in all fields, so the result shows which
// one was used.
TEST(TimeSettingRequest, ModesZoneAndTheLengthLimit)
{
    const QDateTime manual(QDate(2026, 3, 7), QTime(9, 5, 0), Qt::UTC);
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

    auto ntp = TimeSetting::buildRequest(1, QStringLiteral("<+08>-8"), true, manual, now);
    ASSERT_TRUE(ntp.has_value());
    EXPECT_EQ(ntp->DateTimeType, SetDateTimeType_NTP);
    // NTP leaves the time out altogether, although both times were supplied.
    EXPECT_EQ(ntp->UTCDateTimeFlag, 0u);
    EXPECT_EQ(ntp->DaylightSavings, 1);
    EXPECT_EQ(ntp->TimeZoneFlag, 1u);
    // The zone is stored already encoded for XML, so its 7 characters take up 13.
    EXPECT_STREQ(ntp->TZ, "&lt;+08&gt;-8");

    auto computer = TimeSetting::buildRequest(0, std::nullopt, false, manual, now);
    ASSERT_TRUE(computer.has_value());
    EXPECT_EQ(computer->DateTimeType, SetDateTimeType_Manual);
    // No zone given means the request carries none, which is different from sending an empty one.
    EXPECT_EQ(computer->TimeZoneFlag, 0u);
    EXPECT_EQ(computer->UTCDateTimeFlag, 1u);
    EXPECT_EQ(text(computer->UTCDateTime), "2026-01-02 03:04:05");

    auto byHand = TimeSetting::buildRequest(2, std::nullopt, false, manual, now);
    ASSERT_TRUE(byHand.has_value());
    EXPECT_EQ(text(byHand->UTCDateTime), "2026-03-07 09:05:00");

    // 127 bytes once encoded fit; one more is refused rather than cut.
    EXPECT_TRUE(TimeSetting::buildRequest(1, QString(127, QLatin1Char('A')), false, manual, now).has_value());
    // The limit applies to the encoded length, and a zone that is too long yields no request at
    // all.
    EXPECT_FALSE(TimeSetting::buildRequest(1, QString(128, QLatin1Char('A')), false, manual, now).has_value());
    // "<" grows to four bytes on the way: 31 of them and three letters are 127.
    EXPECT_TRUE(TimeSetting::buildRequest(1, QString(31, QLatin1Char('<')) + "abc", false, manual, now).has_value());
    // 32 signs of four bytes are 128, one over the limit, though the zone as typed has only 32
    // characters.
    EXPECT_FALSE(TimeSetting::buildRequest(1, QString(32, QLatin1Char('<')), false, manual, now).has_value());
}

class TimeSettingSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    // Empty until the camera's time has been read, which the tests below use to wait for the read.
    QString clockLine(TimeSetting& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("labDevTime"))->text(); }

    vxtest::ConfigSimEnv sim;
};

TEST_F(TimeSettingSim, ZoneEntitiesRoundTripAndNtpSendsNoTime)
{
    ASSERT_TRUE(sim.sim.control("{\"tz\": \"&lt;+08&gt;-8\", \"time_type\": \"Manual\", \"dst\": true}"));
    TimeSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clockLine(dialog).isEmpty(); }, 30000));
    EXPECT_TRUE(clockLine(dialog).startsWith(QStringLiteral("Current time : ")));
    EXPECT_TRUE(clockLine(dialog).endsWith(QStringLiteral(" (Local)")));
    auto* zones = dialog.findChild<QComboBox*>(QStringLiteral("cmbTimezone"));
    // The box shows the decoded zone, while the simulator was given the encoded form.
    EXPECT_EQ(zones->currentText(), QStringLiteral("<+08>-8"));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("chkDaylight"))->isChecked());
    auto* options = dialog.findChild<QComboBox*>(QStringLiteral("cmbOptions"));
    // A camera in Manual mode opens on the computer's time, index 0, and not on the time set by
    // hand, index 2.
    EXPECT_EQ(options->currentIndex(), 0);
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("labTips"))->text().startsWith(QStringLiteral("New time : ")));

    options->setCurrentIndex(1);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labTips"))->text(),
        QStringLiteral("Please go to Network settings to setup NTP servers"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
    // A dialog that was never finished reports Rejected, so Accepted shows that the reply has come
    // and was a success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000));
    const std::string body = sim.lastBody("SetSystemDateAndTime");
    EXPECT_NE(body.find(">NTP<"), std::string::npos) << body;
    EXPECT_EQ(body.find("UTCDateTime"), std::string::npos) << body;
    const std::string state = sim.sim.state();
    // The same text as was set at the start: the zone was decoded once and encoded once, not
    // encoded twice.
    EXPECT_NE(state.find("\"tz\": \"&lt;+08&gt;-8\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"type\": \"NTP\""), std::string::npos) << state;
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(TimeSettingSim, ManualModesSendUtcAndAFailedReadLeavesTheClockEmpty)
{
    const QDateTime fixed(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // The clock hands out local time, yet the request must carry hour 7, the UTC hour. The check
    // therefore holds in any time zone the test runs in.
    TimeSetting::setClock([fixed] { return fixed.toLocalTime(); });
    {
        TimeSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clockLine(dialog).isEmpty(); }, 30000));
        dialog.findChild<QComboBox*>(QStringLiteral("cmbOptions"))->setCurrentIndex(0);
        dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000));
        const std::string body = sim.lastBody("SetSystemDateAndTime");
        EXPECT_NE(body.find(">Manual<"), std::string::npos) << body;
        EXPECT_NE(body.find("<tt:Year>2030</tt:Year>"), std::string::npos) << body;
        EXPECT_NE(body.find("<tt:Hour>7</tt:Hour>"), std::string::npos) << body;
    }
    // The clock is set on the class and shared by all dialogs, so the real one is put back before
    // the next dialog is built.
    TimeSetting::setClock(nullptr);

    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:ActionNotSupported\"}"));
    TimeSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Get time settings failed! reason : ")));
    // Calls the one-second tick by hand. After a failed read there is no time to advance, so the
    // line must stay empty and not count up from zero.
    dialog.slotTimeout();
    EXPECT_TRUE(clockLine(dialog).isEmpty());
    // A camera that refuses the change: the box, and the dialog stays.
    sim.env.prompts.clear();
    // Confirm still sends after a failed read, and the fault set above now refuses the change as
    // well.
    dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Time settings failed! reason : ")));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));
}

TEST_F(TimeSettingSim, AFrozenCameraNeitherHoldsTheOpeningNorTheClosing)
{
    // The stopped process keeps its socket but answers nothing, so a call to it hangs instead of
    // failing quickly.
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    {
        auto dialog = std::make_unique<TimeSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        // Read straight after construction with no event loop in between: the constructor has to
        // return while the read is still under way.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("labStatus"))->text(), QStringLiteral("Reading the camera…"));
        dialog.reset(); // the read is cut; nothing waits for the camera
    }
    ASSERT_TRUE(sim.sim.signal(SIGCONT));
    // A read cut short by closing the dialog is not a failure to report, so no box appears.
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

} // namespace
