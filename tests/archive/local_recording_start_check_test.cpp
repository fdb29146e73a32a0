// The start checks of a local recording over made-up volumes, and readVolume on
// real folders.
#include "archive/local_recording_start_check.h"

#include "tests/archive/archive_settings_helper.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace LocalRecordingStartCheck;

// Checks the free-space rule, the start decision and the reading of a volume, in that order.
// requiredFreeBytes turns a total and a percentage into the bytes to keep free, and check judges a
// folder, a Volume and a Policy. Both get plain values, so no disk is needed; only the last test
// reads a real folder.
constexpr int64_t MiB = 1024ll * 1024ll;
constexpr int64_t GiB = 1024ll * MiB;

// Every flag starts good, so a case clears just the one it is about. Free comes first, then total:
// both are int64_t, and a swap would compile.
Volume volume(int64_t freeBytes, int64_t totalBytes)
{
    Volume v;
    v.folderExists = true;
    v.valid = true;
    v.ready = true;
    v.writable = true;
    v.freeBytes = freeBytes;
    v.totalBytes = totalBytes;
    return v;
}

TEST(LocalRecordingStartCheck, RequiredFreeSpace)
{
    // 5 % of 5 GiB is 256 MiB, below the minimum, so the minimum wins. 5 % of 20000000001 is
    // 1000000000.05, which rounds up to 1000000001.
    const struct {
        int64_t total;
        int percent;
        int64_t required;
    } rows[] = {
        {1000 * GiB, 95, 50 * GiB},       // 5 % of the total
        {1000 * GiB, 96, 40 * GiB},       // 4 %
        {1000 * GiB, 40, 500 * GiB},      // 40 counts as 50
        {1000 * GiB, 100, 10 * GiB},      // 100 counts as 99
        {5 * GiB, 95, minimumFreeBytes},  // the floor
        {0, 95, minimumFreeBytes},
        {101, 99, minimumFreeBytes},
        {20000000001ll, 95, 1000000001ll}, // the share rounds up
    };
    for (const auto& r : rows)
        EXPECT_EQ(requiredFreeBytes(r.total, r.percent), r.required) << r.total << " at " << r.percent;
}

TEST(LocalRecordingStartCheck, Checks)
{
    LocalRecordingStorage::Policy off;
    LocalRecordingStorage::Policy fifo95;
    fifo95.fifo = true;
    fifo95.maxUsedPercent = 95;
    LocalRecordingStorage::Policy fifo96 = fifo95;
    fifo96.maxUsedPercent = 96;
    // 1 GiB free of 2 GiB is enough space, so only the cleared flag can cause the refusal.
    Volume missing = volume(GiB, 2 * GiB);
    missing.folderExists = false;
    Volume invalid = volume(GiB, 2 * GiB);
    invalid.valid = false;
    Volume unready = volume(GiB, 2 * GiB);
    unready.ready = false;
    Volume readOnly = volume(GiB, 2 * GiB);
    readOnly.writable = false;
    // A negative free figure gives NotEnoughSpace even with FIFO on, so the minimum takes
    // precedence over the archive limit. A total of 0 gives AboveArchiveLimit although 1 GiB is
    // free and requiredFreeBytes(0, 95) asks only for the minimum: an unknown total cannot pass
    // under FIFO.
    const struct {
        const char* name;
        QString folder;
        Volume v;
        LocalRecordingStorage::Policy policy;
        Result result;
    } rows[] = {
        {"FIFO off, 600 MiB free", "/r", volume(600 * MiB, 2 * GiB), off, Result::Ok},
        {"FIFO off, 500 MiB free", "/r", volume(500 * MiB, 2 * GiB), off, Result::NotEnoughSpace},
        {"FIFO off, exactly 512 MiB", "/r", volume(512 * MiB, 2 * GiB), off, Result::Ok},
        {"negative free", "/r", volume(-1, 2 * GiB), fifo95, Result::NotEnoughSpace},
        {"empty folder", "", volume(GiB, 2 * GiB), off, Result::FolderUnavailable},
        {"missing folder", "/r", missing, off, Result::FolderUnavailable},
        {"invalid volume", "/r", invalid, off, Result::FolderUnavailable},
        {"volume not ready", "/r", unready, off, Result::FolderUnavailable},
        {"read-only volume", "/r", readOnly, off, Result::FolderUnavailable},
        {"FIFO 95, 1000 GiB, 50 GiB free", "/r", volume(50 * GiB, 1000 * GiB), fifo95, Result::Ok},
        {"FIFO 95, 1000 GiB, 49 GiB free", "/r", volume(49 * GiB, 1000 * GiB), fifo95, Result::AboveArchiveLimit},
        {"FIFO 96, 1000 GiB, 40 GiB free", "/r", volume(40 * GiB, 1000 * GiB), fifo96, Result::Ok},
        {"FIFO 95, 5 GiB, 600 MiB free", "/r", volume(600 * MiB, 5 * GiB), fifo95, Result::Ok},
        {"FIFO, total 0", "/r", volume(GiB, 0), fifo95, Result::AboveArchiveLimit},
        {"FIFO, total negative", "/r", volume(GiB, -5), fifo95, Result::AboveArchiveLimit},
    };
    for (const auto& r : rows)
        EXPECT_EQ(check(r.folder, r.v, r.policy), r.result) << r.name;
}

TEST(LocalRecordingStartCheck, ReadsRealFolders)
{
    vxtest::PrivateSettings settings;
    const QString folder = settings.folder(QStringLiteral("recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Volume here = readVolume(folder);
    EXPECT_TRUE(here.folderExists);
    EXPECT_TRUE(here.valid);
    EXPECT_TRUE(here.ready);
    EXPECT_TRUE(here.writable);
    EXPECT_GT(here.totalBytes, 0);
    // Zero is allowed, as a full disk can still be read; a total of zero is not.
    EXPECT_GE(here.freeBytes, 0);
    EXPECT_FALSE(readVolume(folder + QStringLiteral("/gone")).folderExists);
    EXPECT_FALSE(readVolume(QString()).folderExists);
}

} // namespace
