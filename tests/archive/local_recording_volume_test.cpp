// The recording volume's figures: which folder is measured and shown for each
// policy and folder state, and the figures against the FIFO target.
#include "archive/local_recording_volume.h"

#include "tests/archive/archive_settings_helper.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace LocalRecordingStorage;
using namespace vxtest;

// Feeds measureVolume a policy, three folders and a made-up reader, and checks the snapshot it
// returns. The first test keeps the folders equal and varies the figures; the second keeps the
// figures and varies which folders exist. The reader notes each folder it is asked for, which
// tells what was measured apart from what is shown. Folders must be made before the call, since
// the outcome depends on which exist.
constexpr qint64 GiB = 1024ll * 1024ll * 1024ll;

struct Reading {
    qint64 total;
    qint64 free;
    bool writable = true;
};

// The returned callable keeps a copy of the figures but only a pointer to the list, so the list
// must outlive it. It reports any folder it is asked for as existing and ready.
VolumeReader reader(Reading r, QStringList* asked)
{
    return [r, asked](const QString& folder) {
        asked->append(folder);
        LocalRecordingStartCheck::Volume v;
        v.folderExists = v.valid = v.ready = true;
        v.writable = r.writable;
        v.totalBytes = r.total;
        v.freeBytes = r.free;
        return v;
    };
}

// Figures: the used share rounded half away from zero, the headroom to the
// target (never below 512 MiB), the threshold and read-only flags.
TEST(RecordingVolume, FiguresAgainstTheFifoTarget)
{
    struct Case {
        const char* label;
        bool fifo;
        int percent;
        Reading reading;
        int used;
        qint64 headroom;
        bool threshold;
        bool readOnly;
    };
    // At 95 % of 1000 GiB the target is 50 GiB, so 400 GiB free leaves 350 GiB of headroom. One
    // byte under the target the headroom is 0, not -1, and the threshold is reached; exactly at
    // the target it is not. 1 free of 200 is 99.5 % used and gives 100; 101 free is 49.5 % and
    // gives 50. A limit of 10 counts as 50, which wants 500 GiB free.
    const Case cases[] = {
        {"fifo off", false, 95, {1000 * GiB, 400 * GiB}, 60, 0, false, false},
        {"headroom", true, 95, {1000 * GiB, 400 * GiB}, 60, 350 * GiB, false, false},
        {"at the target", true, 95, {1000 * GiB, 50 * GiB}, 95, 0, false, false},
        {"one byte below", true, 95, {1000 * GiB, 50 * GiB - 1}, 95, 0, true, false},
        {"the 512 MiB floor", true, 99, {10 * GiB, 1 * GiB}, 90, 512ll * 1024 * 1024, false, false},
        {"a half rounds up", false, 95, {200, 1}, 100, 0, false, false},
        {"a lower half rounds up", false, 95, {200, 101}, 50, 0, false, false},
        {"limit clamped to 50", true, 10, {1000 * GiB, 400 * GiB}, 60, 0, true, false},
        {"read-only", true, 95, {1000 * GiB, 400 * GiB, false}, 60, 350 * GiB, false, true},
    };
    PrivateSettings settings;
    const QString root = QFileInfo(settings.folder("root")).canonicalFilePath();
    ASSERT_FALSE(managedDirectory(root, true).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList asked;
        // All three folders are the same, so the choice between them cannot affect the figures.
        const VolumeSnapshot s = measureVolume({c.fifo, c.percent}, {root, root, root}, reader(c.reading, &asked));
        EXPECT_EQ(s.totalBytes, c.reading.total);
        EXPECT_EQ(s.freeBytes, c.reading.free);
        EXPECT_EQ(s.usedPercent, c.used);
        EXPECT_EQ(s.headroomBytes, c.headroom);
        EXPECT_EQ(s.thresholdReached, c.threshold);
        EXPECT_EQ(s.readOnly, c.readOnly);
        EXPECT_EQ(s.fifo, c.fifo);
        // The snapshot carries the percentage as given: 10 stays 10, though the threshold is
        // worked out with 50.
        EXPECT_EQ(s.maxUsedPercent, c.percent);
    }
}

// Which folder is measured and shown, and whether it exists.
TEST(RecordingVolume, TheFolderMeasuredAndShown)
{
    enum Root { Configured, Missing, Unset };
    struct Case {
        const char* label;
        bool fifo;
        Root root;
        bool managedExists;
        bool defaultExists;
        const char* shown;    // configured, managed, default, default-managed, configured-managed
        const char* measured; // the folder read, or "" for none
        bool resolved;
        bool missing;
    };
    // With FIFO on, the default does not replace a missing configured folder, and nothing is read.
    // With FIFO off it does, and if it is missing too, the application folder is measured while
    // the default is still the one shown. A managed folder not yet made is shown by its future
    // path and measured through the configured folder.
    const Case cases[] = {
        {"fifo off", false, Configured, false, true, "configured", "configured", true, false},
        {"fifo on", true, Configured, true, true, "managed", "managed", true, false},
        {"fifo on, no managed folder yet", true, Configured, false, true, "configured-managed", "configured", false,
         false},
        {"fifo off, configured missing", false, Missing, false, true, "default", "default", true, true},
        {"fifo off, configured missing, no default", false, Missing, false, false, "default", "application", false,
         true},
        {"fifo on, configured missing", true, Missing, false, true, "configured-managed", "", false, false},
        {"nothing configured", false, Unset, false, true, "default", "default", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PrivateSettings settings;
        const QString base = QFileInfo(settings.folder("base")).canonicalFilePath();
        const QString configured = base + (c.root == Missing ? "/gone" : "/configured");
        const QString defaultFolder = base + "/default";
        const QString application = base + "/application";
        ASSERT_TRUE(QDir().mkpath(application));
        // Made for Unset too, where the folder exists on disk but its path is not passed on.
        if (c.root != Missing) {
            ASSERT_TRUE(QDir().mkpath(configured));
        }
        if (c.defaultExists) {
            ASSERT_TRUE(QDir().mkpath(defaultFolder));
        }
        if (c.managedExists) {
            ASSERT_FALSE(managedDirectory(configured, true).isEmpty());
        }
        const VolumeFolders folders {c.root == Unset ? QString() : configured, defaultFolder, application};
        QStringList asked;
        const VolumeSnapshot s = measureVolume({c.fifo, 95}, folders, reader({1000 * GiB, 400 * GiB}, &asked));
        const QString managedName = QStringLiteral("/Vextora-Live-Archive");
        const QHash<QString, QString> paths {
            {"configured", configured}, {"managed", configured + managedName}, {"default", defaultFolder},
            {"configured-managed", configured + managedName}, {"application", application}};
        EXPECT_EQ(s.reportFolder, paths.value(QString::fromLatin1(c.shown)));
        EXPECT_EQ(s.resolved, c.resolved);
        EXPECT_EQ(s.configuredFolderMissing, c.missing);
        if (c.measured[0] == 0) {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(s.totalBytes, 0) << "no figures without a volume";
        } else {
            // Equality with a list of one also proves that the volume is read just once.
            EXPECT_EQ(asked, QStringList {paths.value(QString::fromLatin1(c.measured))});
        }
    }
}

} // namespace
