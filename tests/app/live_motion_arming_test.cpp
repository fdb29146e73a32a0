// The motion recording scope: channels armed one by one, the bulk set and the
// operator's exclusions.
#include "app/live_motion_arming.h"

#include <gtest/gtest.h>

using LiveCameraEvents::MotionRecordingScope;

// Runs a list of switch changes on one scope and checks after each which of the channels a, b and
// c are armed. The rows build on the sets left by the rows before them, so their order matters. A
// channel counts as armed when it was switched on by itself, or when it is in the bulk set and not
// excluded.
TEST(LiveMotionArming, RecordingScopeTable)
{
    MotionRecordingScope scope;
    scope.bulk = {QStringLiteral("b"), QStringLiteral("c")};
    struct Step {
        const char* what;
        const char* key;
        bool enabled;
        bool bulkActive;
        bool clearBulk;
        // Armed afterwards: a, b, c.
        bool armed[3];
    };
    // Turning b off excludes it only while the bulk switch is on. In the last row c joins the
    // single channels before clearBulk() empties the other two sets, so c alone stays armed.
    const Step steps[] = {
        {"empty key changes nothing", "", true, false, false, {false, true, true}},
        {"one channel", "a", true, false, false, {true, true, true}},
        {"off without the bulk switch: not excluded", "b", false, false, false, {true, true, true}},
        {"off with the bulk switch: excluded", "b", false, true, false, {true, false, true}},
        {"on again lifts the exclusion", "b", true, true, false, {true, true, true}},
        {"off again", "b", false, true, false, {true, false, true}},
        {"one channel off with bulk on", "a", false, true, false, {false, false, true}},
        {"clearBulk keeps channels armed one by one", "c", true, false, true, {false, false, true}},
    };
    const char* keys[] = {"a", "b", "c"};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        scope.setChannel(QString::fromLatin1(s.key), s.enabled, s.bulkActive);
        if (s.clearBulk) {
            scope.clearBulk();
            EXPECT_TRUE(scope.bulk.isEmpty());
            EXPECT_TRUE(scope.excluded.isEmpty());
        }
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(scope.contains(QString::fromLatin1(keys[i])), s.armed[i]) << keys[i];
    }
    EXPECT_FALSE(scope.channels.contains(QString()));
    EXPECT_FALSE(scope.excluded.contains(QString()));
}
