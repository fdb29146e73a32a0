// Deletion plans and their removal: which files a plan lists, each folder once,
// and what removal keeps because it changed or is locked.
#include "archive/local_recording_deletion.h"

#include "archive/local_recording_cleanup_lock.h"
#include "archive/local_recording_storage.h"
#include "tests/archive/archive_files_helper.h"
#include "tests/archive/archive_settings_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace LocalRecordingStorage;
using namespace vxtest;

// Gives each test a fresh root with its managed folder, and a cancel flag of its own, so setting
// the flag in one test does not reach the next.
class Deletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Links in the path are resolved first, because tests compare the directories in a plan
        // with these strings directly.
        root = QFileInfo(settings.folder("root")).canonicalFilePath();
        // Passing true creates the folder; the tests write into it straight away.
        managed = managedDirectory(root, true);
        ASSERT_FALSE(managed.isEmpty());
    }
    // Flattens a plan to sorted "folder/file" names, so a test need not depend on target order.
    // Duplicates are kept, and a file listed twice would show up.
    static QStringList planned(const DeletePlan& plan)
    {
        QStringList names;
        for (const DeleteBatch& batch : plan.batches)
            for (const DeleteTarget& target : batch.targets)
                names << QFileInfo(batch.directory).fileName() + "/" + target.fileName;
        names.sort();
        return names;
    }

    PrivateSettings settings;
    QString root;
    QString managed;
    std::atomic<bool> cancel{false};
};

TEST_F(Deletion, PlansOnlyFinishedRecordingsOfTheirOwnCamera)
{
    const QString mine = unmanagedName(kArchiveCamera, 1);
    const QString foreign = unmanagedName(kArchiveCamera, 2);
    const QString unindexed = unmanagedName(kArchiveCamera, 3);
    writeFile(managed + "/" + managedName(1));
    writeFile(managed + "/" + managedName(2, ".part"));
    writeFile(managed + "/" + managedName(3));
    // The .idx marks recording 3 as still being written, so the plan must leave it out although
    // its .avi name is a finished one.
    writeFile(managed + "/" + managedName(3) + ".idx");
    writeFile(root + "/" + mine);
    writeIndex(root + "/" + mine, kArchiveCamera);
    writeFile(root + "/" + foreign);
    writeIndex(root + "/" + foreign, kOtherCamera); // indexed for another camera
    writeFile(root + "/" + unindexed);
    writeFile(root + "/clip-Gate-20260101.avi");     // an exported clip
    writeFile(root + "/notes.txt");
    // Both links point at recordings that are themselves planned. Following them would list the
    // same data twice.
    ASSERT_TRUE(QFile::link(managed + "/" + managedName(1), managed + "/" + managedName(4)));
    ASSERT_TRUE(QFile::link(root + "/" + mine, root + "/" + unmanagedName(kArchiveCamera, 5)));

    const DeletePlan plan = planFinishedDeletion({root}, cancel);
    // Sorting goes by character code, which puts the capital V ahead of "root".
    EXPECT_EQ(planned(plan), (QStringList{"Vextora-Live-Archive/" + managedName(1), "root/" + mine}));
    EXPECT_EQ(plan.files, 2);
    // Counts the recordings alone: the index beside the second one holds a 64-character key and
    // would by itself exceed 8 bytes.
    EXPECT_EQ(plan.bytes, 8);
    ASSERT_EQ(plan.batches.size(), 2);
    // The managed folder comes before the root that contains it, and the two are separate batches.
    EXPECT_TRUE(plan.batches[0].managed);
    EXPECT_EQ(plan.batches[0].directory, managed);
    EXPECT_FALSE(plan.batches[1].managed);

    const DeleteResult result = removePlannedRecordings(plan, cancel);
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(result.indexFailures, 0);
    EXPECT_FALSE(QFileInfo::exists(root + "/" + mine + ".vxr-index.json")) << "its own index goes too";
    // Everything the plan left out must survive the removal, including the index of the recording
    // that belongs to another camera.
    for (const QString& kept : {managed + "/" + managedName(2, ".part"), managed + "/" + managedName(3),
                                root + "/" + foreign, root + "/" + foreign + ".vxr-index.json",
                                root + "/" + unindexed, root + "/clip-Gate-20260101.avi", root + "/notes.txt"})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

TEST_F(Deletion, EachFolderIsListedOnceWhicheverRootNamesIt)
{
    writeFile(managed + "/" + managedName(1));
    writeFile(managed + "/" + managedName(2));
    struct Case {
        const char* label;
        QStringList roots;
    };
    // The managed folder can be reached through its root or named directly. The last case does
    // both, repeats the root and adds an empty string, which must be ignored.
    const Case cases[] = {
        {"the root", {root}},
        {"the managed folder itself", {managed}},
        {"both, and the root twice", {root, managed, root, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DeletePlan plan = planFinishedDeletion(c.roots, cancel);
        // An ASSERT, because the next line reads the first batch. The root holds no recordings of
        // its own, so it adds no batch.
        ASSERT_EQ(plan.batches.size(), 1);
        EXPECT_TRUE(plan.batches[0].managed);
        EXPECT_EQ(plan.files, 2);
    }
}

TEST_F(Deletion, RemovalKeepsWhatChangedOrIsLocked)
{
    for (int i = 0; i < 4; ++i)
        writeFile(managed + "/" + managedName(i));
    struct Case {
        const char* label;
        // Runs between planning and removal. It is a std::function because the lambdas capture the
        // fixture, which a plain function pointer cannot do.
        std::function<void()> change;
        qint64 removed;
        qint64 skipped;
    };
    // Each change touches one of four files, so three go and one is skipped. A vanished file
    // counts as skipped, not as removed.
    const Case cases[] = {
        {"unchanged", [] {}, 4, 0},
        {"one rewritten", [&] { writeFile(managed + "/" + managedName(1), "RIFF-longer"); }, 3, 1},
        {"one vanished", [&] { QFile::remove(managed + "/" + managedName(2)); }, 3, 1},
        {"one reopened for writing", [&] { writeFile(managed + "/" + managedName(3) + ".idx"); }, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the previous case left, such as a rewritten file or a stray .idx. The
        // lambdas read managed through the fixture, so they see the folder made anew here.
        QDir(managed).removeRecursively();
        managed = managedDirectory(root, true);
        for (int i = 0; i < 4; ++i)
            writeFile(managed + "/" + managedName(i));
        const DeletePlan plan = planFinishedDeletion({root}, cancel);
        ASSERT_EQ(plan.files, 4);
        // Must come after planning: the plan holds the size and time of each file, and removal has
        // to notice that they no longer match.
        c.change();
        const DeleteResult result = removePlannedRecordings(plan, cancel);
        EXPECT_EQ(result.removed, c.removed);
        EXPECT_EQ(result.skipped, c.skipped);
    }
    writeFile(managed + "/" + managedName(9));
    // Recording 3 still has its .idx from the last case, so this plan holds just recording 9. It
    // is made before the lock is taken, so that the lock affects the removal alone.
    const DeletePlan plan = planFinishedDeletion({root}, cancel);
    // Held until the test ends, so the removal below finds the folder locked and must skip the
    // whole batch.
    CleanupLock reclaiming(managed);
    ASSERT_TRUE(reclaiming.held());
    const DeleteResult locked = removePlannedRecordings(plan, cancel);
    EXPECT_EQ(locked.removed, 0);
    EXPECT_EQ(locked.skipped, plan.files);
}

TEST_F(Deletion, CancelEmptiesThePlanAndStopsTheRemoval)
{
    writeFile(managed + "/" + managedName(1));
    const DeletePlan plan = planFinishedDeletion({root}, cancel);
    ASSERT_EQ(plan.files, 1);
    // The first plan was made before this and still lists one file, so the removal below has work
    // it must refuse.
    cancel = true;
    const DeletePlan cancelled = planFinishedDeletion({root}, cancel);
    // A cancelled scan gives back an empty plan, not the part found so far.
    EXPECT_TRUE(cancelled.batches.isEmpty());
    EXPECT_EQ(cancelled.files, 0);
    const DeleteResult result = removePlannedRecordings(plan, cancel);
    // Targets not reached because of the cancel count neither as removed nor as skipped.
    EXPECT_EQ(result.removed + result.skipped, 0);
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(1)));
}

TEST_F(Deletion, AManagedFolderReplacedByALinkIsSkipped)
{
    writeFile(managed + "/" + managedName(1));
    const DeletePlan plan = planFinishedDeletion({root}, cancel);
    ASSERT_EQ(plan.files, 1);
    ASSERT_TRUE(QDir(root).rename("Vextora-Live-Archive", "moved"));
    // The recording can still be reached under its planned path with the same size and time, so
    // the link in place of the folder is what must stop the removal.
    ASSERT_TRUE(QFile::link(root + "/moved", managed));
    const DeleteResult result = removePlannedRecordings(plan, cancel);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_TRUE(QFileInfo::exists(root + "/moved/" + managedName(1)));
}

// The folder a batch works in is swapped for a link to another folder holding the
// same names while the batch runs: the rest of the batch stays in the folder that
// was checked, wherever it went, and nothing in the other folder goes.
TEST_F(Deletion, AFolderSwappedForALinkDuringABatchDeletesNothingOutsideIt)
{
    struct Case {
        const char* label;
        bool managed;
    };
    const Case cases[] = {{"the managed folder", true}, {"the recording root", false}};
    // Resolved up front because the plan's directory is compared with paths built from this one.
    const QString base = QFileInfo(settings.folder("swap")).canonicalFilePath();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh root each time, with its managed folder.
        const QString top = base + "/root" + QString::number(++round);
        ASSERT_TRUE(QDir().mkpath(top));
        // Made in both cases. When the recordings lie in the root it stays empty and adds no
        // batch, so one batch is expected either way.
        const QString topManaged = managedDirectory(top, true);
        ASSERT_FALSE(topManaged.isEmpty());
        const QString folder = c.managed ? topManaged : top;
        const QString outside = base + "/outside" + QString::number(round);
        ASSERT_TRUE(QDir().mkpath(outside));
        QStringList names;
        for (int i = 0; i < 4; ++i)
            names << (c.managed ? managedName(i) : unmanagedName(kArchiveCamera, i));
        for (const QString& name : names) {
            // The other folder gets the same names and indexes, so a removal that followed the
            // swapped path would find matching files there and the checks below would show the
            // loss.
            for (const QString& where : {folder, outside}) {
                writeFile(where + "/" + name);
                writeIndex(where + "/" + name, kArchiveCamera);
            }
        }

        const DeletePlan plan = planFinishedDeletion({top}, cancel);
        ASSERT_EQ(plan.files, 4);
        ASSERT_EQ(plan.batches.size(), 1);
        ASSERT_EQ(plan.batches[0].directory, folder);
        // Before the third target: the folder moves away and a link to the other
        // folder takes its name.
        const QString moved = folder + "-moved";
        // Makes the swap happen once, and lets the test prove afterwards that the hook really ran.
        bool swapped = false;
        setRemovalStepHook([&](const DeleteBatch& batch, int target) {
            // Targets count from 0: numbers 0 and 1 are removed before the swap, 2 and 3 after it.
            if (target != 2 || swapped)
                return;
            ASSERT_EQ(batch.directory, folder);
            ASSERT_TRUE(QDir().rename(folder, moved));
            ASSERT_TRUE(QFile::link(outside, folder));
            swapped = true;
        });
        const DeleteResult result = removePlannedRecordings(plan, cancel);
        // The hook refers to locals of this loop round, so it is cleared before they go out of
        // scope, and ahead of the ASSERT that could leave the test early.
        setRemovalStepHook(nullptr);
        ASSERT_TRUE(swapped);

        // All four count as removed: the last two are deleted from the folder under its new name,
        // not skipped because the path changed.
        EXPECT_EQ(result.removed, 4);
        EXPECT_EQ(result.skipped, 0);
        EXPECT_EQ(result.indexFailures, 0);
        for (const QString& name : names) {
            EXPECT_TRUE(QFileInfo(outside + "/" + name).isFile()) << name.toStdString();
            EXPECT_TRUE(QFileInfo(outside + "/" + name + ".vxr-index.json").isFile()) << name.toStdString();
            // Recordings and indexes must both be gone from the folder that was moved away.
            EXPECT_FALSE(QFileInfo::exists(moved + "/" + name)) << name.toStdString();
            EXPECT_FALSE(QFileInfo::exists(moved + "/" + name + ".vxr-index.json")) << name.toStdString();
        }
    }
}

// A name that leaves the folder is never looked up or removed, whatever a plan
// says.
TEST_F(Deletion, APlannedNameThatLeavesItsFolderIsSkipped)
{
    const QString outside = QFileInfo(settings.folder("outside")).canonicalFilePath();
    writeFile(outside + "/" + managedName(1));
    writeFile(managed + "/" + managedName(2));
    DeletePlan plan = planFinishedDeletion({root}, cancel);
    ASSERT_EQ(plan.files, 1);
    const QFileInfo target(outside + "/" + managedName(1));
    // "." and ".." contain no slash, so a check that looked for separators alone would let them
    // through.
    for (const QString& name : {QString("../outside/") + managedName(1), QString(".."), QString(".")}) {
        SCOPED_TRACE(name.toStdString());
        // A copy for each name keeps the real plan unchanged for the next round.
        DeletePlan forged = plan;
        // Replaces the single target, so the one skip expected below accounts for the whole plan.
        forged.batches[0].targets[0] = {name, target.size(), target.lastModified()};
        const DeleteResult result = removePlannedRecordings(forged, cancel);
        EXPECT_EQ(result.removed, 0);
        EXPECT_EQ(result.skipped, 1);
    }
    EXPECT_TRUE(QFileInfo::exists(outside + "/" + managedName(1)));
    // Its entry was overwritten in each forged plan, so the real recording must stay as well.
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(2)));
}

} // namespace
