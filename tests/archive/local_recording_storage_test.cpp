// Recording root, managed folder, segment naming, publishing and policy.
#include "archive/local_recording_storage.h"

#include "tests/archive/archive_settings_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace LocalRecordingStorage;

// Drives the storage functions against real folders and a private settings store. The folder tests
// go from the root to the managed folder in it, then to a new segment name and its publishing; the
// settings tests write keys and read back the policy and the first-run offer. Each test builds its
// own PrivateSettings first, before it opens a QSettings or makes a folder. touch makes the small
// files that the folder tests need.
void touch(const QString& path, const QByteArray& bytes = QByteArray("x"))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(LocalRecordingStorage, DefaultFolderIsRecordBesideTheExecutable)
{
    vxtest::PrivateSettings settings;
    // The running test binary is the executable here, so the expected folder is worked out from
    // its own path.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_EQ(defaultRecordingFolder(), QFileInfo(exe).absolutePath() + QStringLiteral("/record"));
}

TEST(LocalRecordingStorage, RecordingRootIsTheSettingOrTheDefault)
{
    vxtest::PrivateSettings settings;
    EXPECT_EQ(recordingRoot(), defaultRecordingFolder());
    QSettings().setValue("recordPath", QStringLiteral("/some/where"));
    EXPECT_EQ(recordingRoot(), QStringLiteral("/some/where"));
    // The key is now present but empty, which must count the same as no setting.
    QSettings().setValue("recordPath", QString());
    EXPECT_EQ(recordingRoot(), defaultRecordingFolder());
}

TEST(LocalRecordingStorage, ManagedDirectoryIsCreatedInTheCanonicalRoot)
{
    vxtest::PrivateSettings settings;
    const QString root = settings.folder("root");
    // With false the call only looks, and the next check shows that it left nothing behind.
    EXPECT_EQ(managedDirectory(root, false), QString());
    EXPECT_FALSE(QFileInfo::exists(root + "/Vextora-Live-Archive"));
    const QString managed = managedDirectory(root, true);
    EXPECT_EQ(managed, QFileInfo(root).canonicalFilePath() + "/Vextora-Live-Archive");
    EXPECT_TRUE(QFileInfo(managed).isDir());
    EXPECT_EQ(managedDirectory(root, false), managed);
    // A missing root is not created even with true; only the managed folder inside an existing
    // root is.
    EXPECT_EQ(managedDirectory(settings.folder("root") + "/missing", true), QString());
    EXPECT_EQ(managedDirectory(QString(), true), QString());
}

TEST(LocalRecordingStorage, RootThroughALinkWorksButALinkedManagedFolderIsRefused)
{
    vxtest::PrivateSettings settings;
    const QString real = settings.folder("real");
    const QString link = settings.folder("links") + "/root";
    ASSERT_EQ(symlink(real.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    // The answer names the link's target, not the link.
    EXPECT_EQ(managedDirectory(link, true), QFileInfo(real).canonicalFilePath() + "/Vextora-Live-Archive");

    const QString other = settings.folder("other");
    const QString elsewhere = settings.folder("elsewhere");
    // The link leads to a real folder, yet it is refused: following it would put recordings, and
    // later deletions, outside the root.
    ASSERT_EQ(symlink(elsewhere.toLocal8Bit().constData(), (other + "/Vextora-Live-Archive").toLocal8Bit().constData()), 0);
    EXPECT_EQ(managedDirectory(other, true), QString());
    EXPECT_EQ(managedDirectory(other, false), QString());

    const QString filed = settings.folder("filed");
    touch(filed + "/Vextora-Live-Archive");
    EXPECT_EQ(managedDirectory(filed, true), QString());
}

TEST(LocalRecordingStorage, NewSegmentNamesAreUniqueSortableAndCreateNothing)
{
    vxtest::PrivateSettings settings;
    const QString folder = settings.folder("managed");
    const QRegularExpression form(QStringLiteral("^vxr-live-\\d{17}-[0-9a-f]{32}\\.part$"));
    const QString first = newSegment(folder);
    const QString second = newSegment(folder);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder);
    EXPECT_TRUE(form.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(QFileInfo(second).fileName()).hasMatch()) << second.toStdString();
    // The first 26 characters are the 9 of "vxr-live-" and the 17 digits. Two names may share the
    // digits, and the hex part after them has no order, so only this much is compared, with
    // equality allowed.
    EXPECT_LE(QFileInfo(first).fileName().left(26), QFileInfo(second).fileName().left(26));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(LocalRecordingStorage, PublishRenamesOnlyFinishedPartFiles)
{
    vxtest::PrivateSettings settings;
    const QString folder = settings.folder("managed");
    const QString part = folder + "/vxr-live-20240101000000000-0123456789abcdef0123456789abcdef.part";
    const QString avi = part.left(part.size() - 5) + ".avi";

    touch(part);
    touch(part + ".idx");
    EXPECT_FALSE(publishSegment(part)); // unfinished: side index present
    EXPECT_TRUE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(avi));

    // Removing the side index is what makes the part count as finished; the same call now
    // succeeds.
    QFile::remove(part + ".idx");
    EXPECT_TRUE(publishSegment(part));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(QFileInfo::exists(avi));

    EXPECT_FALSE(publishSegment(part)); // gone: the rename fails

    // The suffix must match in lower case, and a refused file stays where it is.
    const QString upper = folder + "/seg.PART";
    touch(upper);
    EXPECT_FALSE(publishSegment(upper));
    EXPECT_TRUE(QFileInfo::exists(upper));
    EXPECT_FALSE(publishSegment(avi));
    EXPECT_FALSE(publishSegment(QString()));
}

TEST(LocalRecordingStorage, PolicyReadsTheFlagAndClampsThePercentage)
{
    vxtest::PrivateSettings settings;
    struct Row {
        QVariant fifo;
        QVariant percent;
        bool expectFifo;
        int expectPercent;
    };
    // The percentage is held between 50 and 99: 10 and "-4" give 50, 100 gives 99. An invalid
    // QVariant leaves its key unset, so the first row shows the defaults. Text values are read as
    // a flag and a number.
    const Row rows[] = {
        {QVariant(), QVariant(), false, 95},
        {true, 80, true, 80},
        {false, 10, false, 50},
        {true, 100, true, 99},
        {QStringLiteral("true"), QStringLiteral("-4"), true, 50},
    };
    for (const Row& row : rows) {
        QSettings store;
        store.clear();
        if (row.fifo.isValid())
            store.setValue("localArchive/fifo", row.fifo);
        if (row.percent.isValid())
            store.setValue("localArchive/maxUsedPercent", row.percent);
        const Policy p = policy(store);
        EXPECT_EQ(p.fifo, row.expectFifo);
        EXPECT_EQ(p.maxUsedPercent, row.expectPercent);
    }
}

TEST(LocalRecordingStorage, FirstRunOfferOnlyOnAFreshInstallation)
{
    vxtest::PrivateSettings settings;
    {
        QSettings store;
        // With true nothing is written, even though the store is empty; with false the offer is
        // set.
        prepareFifoSetup(store, true);
        EXPECT_TRUE(store.allKeys().isEmpty());
        prepareFifoSetup(store, false);
        EXPECT_TRUE(store.value("localArchive/firstRunFifoOffer").toBool());
    }
    {
        QSettings store;
        store.clear();
        // One existing key is enough for the installation not to be fresh. The clear above removes
        // the offer set by the first block, which would otherwise fail the last check.
        store.setValue("recordPath", QStringLiteral("/x"));
        prepareFifoSetup(store, false);
        EXPECT_FALSE(store.contains("localArchive/firstRunFifoOffer"));
    }
}

} // namespace

namespace {

TEST(LocalRecordingStorage, SavedPolicyIsClampedAndReadBack)
{
    vxtest::PrivateSettings settings;
    const struct {
        LocalRecordingStorage::Policy saved;
        int expectedPercent;
    } cases[] = {{{true, 80}, 80}, {{false, 10}, 50}, {{true, 120}, 99}};
    for (const auto& c : cases) {
        // Saving and reading use separate QSettings objects, so the value must pass through the
        // store; 120 comes back as 99.
        LocalRecordingStorage::savePolicy(c.saved);
        const LocalRecordingStorage::Policy read = LocalRecordingStorage::policy(QSettings());
        EXPECT_EQ(read.fifo, c.saved.fifo);
        EXPECT_EQ(read.maxUsedPercent, c.expectedPercent);
    }
}

TEST(LocalRecordingStorage, FirstRunChoiceIsStoredOnceWhileOffered)
{
    vxtest::PrivateSettings settings;
    QSettings store;
    EXPECT_FALSE(LocalRecordingStorage::finishFifoSetup(store, true)) << "no offer pending";
    EXPECT_FALSE(store.contains("localArchive/fifo"));
    store.setValue("localArchive/firstRunFifoOffer", true);
    // 70 is there to be overwritten: accepting the offer sets 95.
    store.setValue("localArchive/maxUsedPercent", 70);
    EXPECT_TRUE(LocalRecordingStorage::finishFifoSetup(store, true));
    EXPECT_TRUE(store.value("localArchive/fifo").toBool());
    EXPECT_EQ(store.value("localArchive/maxUsedPercent").toInt(), 95);
    // The offer flag is still true here, so the flag alone does not tell an open choice from a
    // made one. The refused call must leave the stored fifo value as it is.
    EXPECT_FALSE(LocalRecordingStorage::finishFifoSetup(store, false)) << "the choice was made";
    EXPECT_TRUE(store.value("localArchive/fifo").toBool());
    EXPECT_TRUE(store.value("localArchive/firstRunFifoOffer").toBool()) << "the flag stays";
}

} // namespace
