// The recording roots offered to the archive browser and the deletion.
#include "archive/local_recording_roots.h"

#include "archive/local_recording_storage.h"
#include "tests/archive/archive_settings_helper.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace LocalRecordingStorage;

// Stores each case's recordPath, asks for the playback roots and compares the whole list, order
// included. The configured path comes first and exactly as written. The default follows unless
// both strings are equal, so a trailing slash or other case gives two entries.
TEST(LocalRecordingRoots, SettingFirstThenTheDefaultUnlessTheyAreTheSame)
{
    vxtest::PrivateSettings settings;
    const QString fallback = defaultRecordingFolder();
    struct Case {
        const char* label;
        QString recordPath;
        QStringList expected;
    };
    const Case cases[] = {
        {"unset", QString(), {fallback}},
        {"empty", QStringLiteral(""), {fallback}},
        {"the default itself", fallback, {fallback}},
        {"another folder", QStringLiteral("/srv/cams"), {QStringLiteral("/srv/cams"), fallback}},
        {"the default with a trailing slash", fallback + QStringLiteral("/"), {fallback + QStringLiteral("/"), fallback}},
        {"the default in other case", fallback.toUpper(), {fallback.toUpper(), fallback}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSettings store;
        // A null string means no key at all, while the empty one is stored as a value; both must
        // give the default alone.
        if (c.recordPath.isNull())
            store.remove(QStringLiteral("recordPath"));
        else
            store.setValue(QStringLiteral("recordPath"), c.recordPath);
        EXPECT_EQ(recordingRootsForPlayback(), c.expected);
    }
}

} // namespace
