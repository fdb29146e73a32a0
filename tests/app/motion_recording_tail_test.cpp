// Time after motion per camera: read and save over a private settings file.
#include "app/motion_recording_tail.h"

#include "tests/app/app_test_env.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace LiveCameraEvents;

// The camera's key follows the closing slash directly, so each camera has its own value.
const QString kPrefix = QStringLiteral("liveWorkspace/v1/motionRecordingTailSeconds/");

TEST(MotionRecordingTail, Read)
{
    vxtest::AppTestEnv env;
    QSettings settings;
    // Values from 0 to 120 are kept, and 0 is a real choice, not a missing one. Outside that range
    // the default of 5 is used, not the nearest limit: 121 reads as 5, not 120.
    const struct {
        const char* name;
        QVariant stored; // invalid: nothing stored
        int seconds;
    } rows[] = {
        {"nothing stored", QVariant(), 5},
        {"0", 0, 0},
        {"12", 12, 12},
        {"120", 120, 120},
        {"121", 121, 5},
        {"500", 500, 5},
        {"-1", -1, 5},
        {"text", QStringLiteral("soon"), 5},
        {"number as text", QStringLiteral("30"), 30},
    };
    for (const auto& r : rows) {
        // Clears the value of the row before, which a row that stores nothing would otherwise
        // read.
        settings.remove(kPrefix + "cam");
        if (r.stored.isValid())
            settings.setValue(kPrefix + "cam", r.stored);
        EXPECT_EQ(readMotionRecordingTail(settings, QStringLiteral("cam")), r.seconds) << r.name;
    }
    // Puts a 9 where an empty key would lead, so reading 5 shows that the empty key is refused and
    // not looked up.
    settings.setValue(kPrefix, 9);
    EXPECT_EQ(readMotionRecordingTail(settings, QString()), 5) << "an empty key";
}

TEST(MotionRecordingTail, Save)
{
    vxtest::AppTestEnv env;
    QSettings settings;
    const struct {
        int given;
        int stored;
    } rows[] = {{0, 0}, {7, 7}, {120, 120}, {121, 5}, {-3, 5}};
    for (const auto& r : rows) {
        saveMotionRecordingTail(settings, QStringLiteral("cam"), r.given);
        // Looks at the raw setting, because reading through the function would turn a stored 121
        // into 5 as well and hide a save that skipped the range check.
        EXPECT_EQ(settings.value(kPrefix + "cam").toInt(), r.stored) << r.given;
        EXPECT_EQ(readMotionRecordingTail(settings, QStringLiteral("cam")), r.stored) << r.given;
    }
    const QStringList before = settings.allKeys();
    saveMotionRecordingTail(settings, QString(), 9);
    EXPECT_EQ(settings.allKeys(), before) << "an empty key stores nothing";
}

} // namespace
