// The FIFO reclaim pass on made-up volumes: its target, the order and number of
// deletions, what it never deletes, and the cleanup lock.
#include "archive/local_recording_reclaim.h"

#include "archive/local_recording_cleanup_lock.h"
#include "tests/archive/archive_files_helper.h"
#include "tests/archive/archive_settings_helper.h"
#include "tests/common/child_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace LocalRecordingStorage;
using namespace vxtest;

// Runs real reclaim passes over a real folder of small files, while the disk figures come from a
// callable, so free space can be set to the byte. The fixture makes the root and its managed
// folder; each test fills that folder, calls reclaim, then compares the status and the files left.
// Root, managed folder and cancel flag are shared by the test and the pass, so files must be in
// place, and the flag set, before the call.
constexpr int64_t GB = 1000LL * 1000 * 1000;
constexpr int64_t MiB = 1024LL * 1024;

class Reclaim : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = settings.folder("root");
        managed = managedDirectory(root, true);
        ASSERT_FALSE(managed.isEmpty());
    }
    void addSegments(int count)
    {
        for (int i = 0; i < count; ++i)
            writeFile(managed + "/" + managedName(i));
    }
    // Sorted by name, which is also oldest first, so comparing two lists shows which end was
    // deleted from.
    QStringList remaining() const
    {
        return QDir(managed).entryList({QStringLiteral("vxr-live-*.avi")}, QDir::Files, QDir::Name);
    }

    PrivateSettings settings;
    QString root;
    QString managed;
    std::atomic<bool> cancel{false};
};

TEST_F(Reclaim, DeletesOldestFirstUntilTheTargetOrThePassLimit)
{
    struct Case {
        const char* label;
        bool fifo;
        int maxUsedPercent;
        int segments;
        int64_t total;
        int64_t free;
        int64_t perDeleted;
        // Done alone does not show that space was freed: it is also the answer with the target
        // already met, with FIFO off and after a cancel. So each case gives its count of deletions
        // as well.
        ReclaimStatus expected;
        int deleted;
    };
    // With 0 bytes per deletion the free space stays at 1 GB, so only the limit of 16 ends that
    // pass. A percentage of 10 taken as it stands would want 90 GB free, and 49 GB plus ten
    // deletions of 1 GB would fall short; clamped to 50 it wants 50 GB, which one deletion
    // reaches.
    const Case cases[] = {
        // 100 GB at 95 %: 5 GB free wanted; three 0.4 GB deletions reach it from 4 GB.
        {"5 GB target, 3 of 10", true, 95, 10, 100 * GB, 4 * GB, 400 * 1000 * 1000, ReclaimStatus::Done, 3},
        {"already at the 5 GB target", true, 95, 10, 100 * GB, 5 * GB, GB, ReclaimStatus::Done, 0},
        // 4 GB at 95 % would keep 200 MB: the 512 MiB floor holds instead.
        {"512 MiB floor", true, 95, 10, 4 * GB, 512 * MiB - 1, 1, ReclaimStatus::Done, 1},
        {"at the floor", true, 95, 10, 4 * GB, 512 * MiB, 1, ReclaimStatus::Done, 0},
        {"16 of 40 and still low", true, 95, 40, 100 * GB, 1 * GB, 0, ReclaimStatus::StillLow, 16},
        {"all 5 deleted, still low", true, 95, 5, 100 * GB, 1 * GB, 1, ReclaimStatus::StillLow, 5},
        {"nothing to delete", true, 95, 0, 100 * GB, 1 * GB, 1, ReclaimStatus::NothingRemovable, 0},
        {"FIFO off on a full disk", false, 95, 10, 100 * GB, 0, GB, ReclaimStatus::Done, 0},
        {"50 % keeps half", true, 50, 10, 100 * GB, 49 * GB, GB, ReclaimStatus::Done, 1},
        {"percent clamped up to 50", true, 10, 10, 100 * GB, 49 * GB, GB, ReclaimStatus::Done, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Survivors of the case before would be counted and sorted among the new segments.
        QDir(managed).removeRecursively();
        managed = managedDirectory(root, true);
        addSegments(c.segments);
        const QStringList before = remaining();
        const GrowingVolume volume(managed, c.total, c.free, c.perDeleted);
        EXPECT_EQ(reclaim(root, Policy{c.fifo, c.maxUsedPercent}, cancel, volume), c.expected);
        // mid(n) drops the first n names: 3 deleted of 10 must leave the last 7, and 5 of 5 an
        // empty list.
        EXPECT_EQ(remaining(), before.mid(c.deleted)) << "the oldest go first";
    }
}

TEST_F(Reclaim, AnUnusableVolumeOrFolderIsReported)
{
    addSegments(3);
    struct Case {
        const char* label;
        LocalRecordingStartCheck::Volume volume;
    };
    // Usable but full, so a pass that accepted this reading would have to delete; three files left
    // prove that it stopped first.
    LocalRecordingStartCheck::Volume good;
    good.folderExists = good.valid = good.ready = good.writable = true;
    good.totalBytes = 100 * GB;
    good.freeBytes = 0;
    auto with = [&](auto change) {
        LocalRecordingStartCheck::Volume v = good;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"invalid", with([](auto& v) { v.valid = false; })},
        {"not ready", with([](auto& v) { v.ready = false; })},
        {"read-only", with([](auto& v) { v.writable = false; })},
        {"no size", with([](auto& v) { v.totalBytes = 0; })},
        {"negative free", with([](auto& v) { v.freeBytes = -1; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(reclaim(root, Policy{true, 95}, cancel, [&](const QString&) { return c.volume; }),
                  ReclaimStatus::VolumeUnavailable);
        EXPECT_EQ(remaining().size(), 3);
    }
    // The reading is good here, so the missing folder alone causes the status.
    EXPECT_EQ(reclaim(settings.folder("root") + "/missing", Policy{true, 95}, cancel,
                      [&](const QString&) { return good; }),
              ReclaimStatus::VolumeUnavailable);
}

TEST_F(Reclaim, NeverDeletesWhatIsNotAFinishedManagedRecording)
{
    // Each of these sorts before the one real recording, which is the only one to go.
    writeFile(managed + "/" + managedName(0, QStringLiteral(".part")));
    writeFile(managed + "/" + managedName(1));
    writeFile(managed + "/" + managedName(1) + ".idx"); // closed but not finished
    writeFile(root + "/elsewhere.avi");
    ASSERT_TRUE(QFile::link(root + "/elsewhere.avi", managed + "/" + managedName(2)));
    QDir(managed).mkdir(managedName(3)); // a folder with a segment's name
    writeFile(managed + "/vxr-live-2026-clip.avi");
    writeFile(managed + "/" + managedName(4).toUpper().replace("VXR-LIVE", "vxr-live"));
    writeFile(managed + "/" + managedName(9));
    // Free space starts at 0 and never grows, so the pass goes on to whatever it takes for
    // removable. StillLow rather than NothingRemovable shows that it did delete something.
    const GrowingVolume volume(managed, 100 * GB, 0, 0);
    EXPECT_EQ(reclaim(root, Policy{true, 95}, cancel, volume), ReclaimStatus::StillLow);
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(0, QStringLiteral(".part"))));
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(1)));
    EXPECT_TRUE(QFileInfo::exists(root + "/elsewhere.avi"));
    EXPECT_TRUE(QFileInfo(managed + "/" + managedName(2)).isSymLink());
    EXPECT_TRUE(QFileInfo(managed + "/" + managedName(3)).isDir());
    EXPECT_TRUE(QFileInfo::exists(managed + "/vxr-live-2026-clip.avi"));
    EXPECT_FALSE(QFileInfo::exists(managed + "/" + managedName(9)));
}

TEST_F(Reclaim, AHeldLockIsBusyButADeadProcessLockIsTaken)
{
    addSegments(2);
    {
        // Held only in this block, so that the child below can take the lock itself.
        CleanupLock held(managed);
        ASSERT_TRUE(held.held());
        const GrowingVolume volume(managed, 100 * GB, 0, GB);
        // The lock file is the pass's own business: it is no recording.
        EXPECT_EQ(reclaim(root, Policy{true, 95}, cancel, volume), ReclaimStatus::LockBusy);
        EXPECT_EQ(remaining().size(), 2);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CleanupLock dying(managed);
        // _exit runs no destructors, so the lock is not released. The exit code carries the
        // result, as a failed assertion in the child would not reach the parent's test.
        _exit(dying.held() ? 0 : 1); // dies holding it: the file stays behind
    }
    int status = 0;
    ASSERT_EQ(wait_child(child, &status, 20000), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(managed + "/.vextora-fifo.lock"));
    // One byte short of the 5 GB target, so a single deletion is enough and one of the two
    // segments stays.
    const GrowingVolume volume(managed, 100 * GB, 5 * GB - 1, GB);
    EXPECT_EQ(reclaim(root, Policy{true, 95}, cancel, volume), ReclaimStatus::Done);
    EXPECT_EQ(remaining().size(), 1);
}

TEST_F(Reclaim, CancelStopsBeforeAnyDeletion)
{
    addSegments(4);
    // Set before the call and on a full volume, where the pass would otherwise delete.
    cancel = true;
    const GrowingVolume volume(managed, 100 * GB, 0, GB);
    EXPECT_EQ(reclaim(root, Policy{true, 95}, cancel, volume), ReclaimStatus::Done);
    EXPECT_EQ(remaining().size(), 4);
}

} // namespace
