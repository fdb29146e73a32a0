// The video tour settings dialog: the counts offered, the stored values it shows
// and what Confirm and Cancel store.
#include "ui/wall/video_poll_setting.h"

#include "app/app_settings.h"
#include "tests/app/app_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using vxtest::AppTestEnv;

namespace {

// Holds the dialog's widgets, looked up by object name. The dialog owns them, so a Form must not
// outlive its dialog, and findChild gives null for a name or type that does not match.
struct Form {
    QComboBox* windows;
    QSpinBox* interval;
    QCheckBox* autoStart;
    QPushButton* confirm;
    QPushButton* cancel;
};

Form formOf(VideoPollSetting& dialog)
{
    return {dialog.findChild<QComboBox*>("cmbPollWindows"), dialog.findChild<QSpinBox*>("spinPollInterval"),
        dialog.findChild<QCheckBox*>("chkAutoStartPolling"), dialog.findChild<QPushButton*>("btnConfirm"),
        dialog.findChild<QPushButton*>("btnCancel")};
}

TEST(VideoPollSetting, OffersTheTableUpToTheMaximum)
{
    AppTestEnv env;
    VideoPollSetting dialog(PollConfig(), nullptr, Qt::WindowFlags(), 16);
    const Form form = formOf(dialog);
    ASSERT_NE(form.windows, nullptr);
    QStringList offered;
    for (int i = 0; i < form.windows->count(); ++i)
        offered << form.windows->itemText(i);
    // The list stops at the maximum and includes it: 25 and up are cut at 16, while a maximum of 6
    // leaves 1, 4 and 6, hence the count of 3 below.
    EXPECT_EQ(offered, (QStringList {"1", "4", "6", "8", "9", "16"}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Video poll setting"));
    VideoPollSetting small(PollConfig(), nullptr, Qt::WindowFlags(), 6);
    EXPECT_EQ(formOf(small).windows->count(), 3);
}

// Stored count and interval as shown and as saved by Confirm.
TEST(VideoPollSetting, ShowsAndSavesTheStoredValues)
{
    AppTestEnv env;
    // A count the list lacks is shown as 8 (0, 5 and 12), but one above the maximum is shown as
    // the maximum, so 25 gives 16. Intervals are clamped to the nearest limit: 5 becomes 10 and
    // 20000 becomes 10000.
    const struct {
        int storedWindows;
        int storedInterval;
        int shownWindows;
        int shownInterval;
    } cases[] = {{4, 60, 4, 60}, {5, 60, 8, 60}, {0, 60, 8, 60}, {12, 60, 8, 60}, {25, 60, 16, 60}, {16, 5, 16, 10},
        {1, 20000, 1, 10000}, {9, 10, 9, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedWindows << "/" << c.storedInterval);
        PollConfig config;
        config.numOfPollWindows = c.storedWindows;
        config.pollInterval = c.storedInterval;
        // Starts off so that the 1 read back after Confirm can only come from the box ticked
        // below.
        config.autoStartPoll = 0;
        VideoPollSetting dialog(config, nullptr, Qt::WindowFlags(), 16);
        const Form form = formOf(dialog);
        EXPECT_EQ(form.windows->currentData().toInt(), c.shownWindows);
        EXPECT_EQ(form.interval->value(), c.shownInterval);
        form.autoStart->setChecked(true);
        form.confirm->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.config().numOfPollWindows, c.shownWindows);
        EXPECT_EQ(dialog.config().pollInterval, c.shownInterval);
        // The checks on dialog.config() cover the dialog's own result; the getters show that
        // Confirm also wrote the settings.
        EXPECT_EQ(getNumOfPollWindows(), c.shownWindows);
        EXPECT_EQ(getPollInterval(), c.shownInterval);
        EXPECT_EQ(getAutoStartPoll(), 1);
    }
}

TEST(VideoPollSetting, CancelWritesNothing)
{
    AppTestEnv env;
    saveNumOfPollWindows(9);
    savePollInterval(30);
    PollConfig config = PollConfig::fromSettings();
    VideoPollSetting dialog(config, nullptr, Qt::WindowFlags(), 16);
    const Form form = formOf(dialog);
    // Index 0 is the count 1, so each control now differs from what was stored and a leaked write
    // would show in the checks below.
    form.windows->setCurrentIndex(0);
    form.interval->setValue(500);
    form.autoStart->setChecked(true);
    form.cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(getNumOfPollWindows(), 9);
    EXPECT_EQ(getPollInterval(), 30);
    EXPECT_EQ(getAutoStartPoll(), 0);
    EXPECT_EQ(dialog.config().numOfPollWindows, 9);
}

// An interval outside the dialog's 10..10000 s is the default: no 0 ms timer.
TEST(VideoPollSetting, StoredIntervalOutsideTheDialogsRangeIsTheDefault)
{
    AppTestEnv env;
    // Pairs of stored and loaded interval. Just outside either limit, 9 and 10001 both load as 60
    // instead of being clamped. The clamping in the test above shows only because it hands its
    // config straight to the dialog, past fromSettings.
    const int cases[][2] = {{0, 60}, {-5, 60}, {9, 60}, {10, 10}, {60, 60}, {10000, 10000}, {10001, 60}};
    for (const auto& c : cases) {
        savePollInterval(c[0]);
        EXPECT_EQ(PollConfig::fromSettings().pollInterval, c[1]) << c[0];
    }
}

} // namespace
