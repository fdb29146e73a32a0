// The FIFO reclaim pass on a real volume: a 640 MiB tmpfs mounted in a private mount
// namespace, read through QStorageInfo as the application reads it. The test starts
// itself again under "unshare -m" (root only) and mounts the tmpfs there, so the
// machine's own mounts never change.
#include "archive/local_recording_reclaim.h"

#include "media/avi/avi_write.h"
#include "tests/archive/archive_files_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace LocalRecordingStorage;

constexpr int64_t MiB = 1024LL * 1024;
constexpr int64_t kVolumeBytes = 640 * MiB;
constexpr int64_t kSegmentBytes = 8 * MiB;
constexpr int kSegments = 24;
// tmpfs gives each small file (an index) a page of its own.
constexpr int64_t kPageBytes = 4096;
constexpr const char* kInsideVariable = "VX_RECLAIM_TMPFS_DIR";

// Inside the private namespace: the tmpfs, the recordings and one reclaim pass.
void reclaimOnTmpfs(const QString& mountPoint)
{
    const std::string options = "size=" + std::to_string(kVolumeBytes);
    ASSERT_EQ(mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, options.c_str()), 0)
        << std::strerror(errno);
    const QString root = mountPoint;
    const QString managed = managedDirectory(root, true);
    ASSERT_FALSE(managed.isEmpty());
    ASSERT_EQ(QStorageInfo(managed).bytesTotal(), kVolumeBytes);

    // A recording being written, its name the oldest of all: 8 MiB of pictures in
    // a ".part" with the writer's ".idx" beside it.
    const QString part = managed + "/" + vxtest::managedName(0, QStringLiteral(".part"));
    avi_file_context* recording = avi_write_open(part.toLocal8Bit().constData());
    ASSERT_NE(recording, nullptr);
    avi_set_video_info(recording, 25, 320, 240, "MJPG");
    avi_update_header(recording);
    const std::vector<uint8_t> picture(128 * 1024, 0x5a);
    for (int i = 0; i < int(kSegmentBytes / int64_t(picture.size())); ++i)
        ASSERT_GT(avi_write_video(recording, picture.data(), int(picture.size()), uint32_t(i * 3600), 1), 0);
    ASSERT_TRUE(QFileInfo::exists(part + ".idx"));

    // 24 finished segments of 8 MiB with their indexes, oldest first by name.
    QStringList names;
    for (int i = 1; i <= kSegments; ++i) {
        const QString path = managed + "/" + vxtest::managedName(i);
        vxtest::writeFile(path, QByteArray(int(kSegmentBytes), 'v'));
        vxtest::writeIndex(path, vxtest::kArchiveCamera, 1700000000000 + qint64(i) * 30000);
        names << vxtest::managedName(i);
    }

    // At 50 % of 640 MiB the pass keeps the 512 MiB floor free: it deletes the
    // oldest until that much is free, each deletion giving back 8 MiB and a page.
    const int64_t target = 512 * MiB;
    const int64_t freeBefore = QStorageInfo(managed).bytesAvailable();
    ASSERT_LT(freeBefore, target);
    const int64_t perDeletion = kSegmentBytes + kPageBytes;
    const int expected = int((target - freeBefore + perDeletion - 1) / perDeletion);
    ASSERT_GE(expected, 1);
    ASSERT_LE(expected, reclaimPassLimit);

    std::atomic<bool> cancel {false};
    EXPECT_EQ(reclaim(root, Policy {true, 50}, cancel), ReclaimStatus::Done);

    const int64_t freeAfter = QStorageInfo(managed).bytesAvailable();
    EXPECT_GE(freeAfter, target);
    EXPECT_LT(freeAfter - perDeletion, target) << "one deletion fewer would not have reached it";
    EXPECT_EQ(QDir(managed).entryList({QStringLiteral("vxr-live-*.avi")}, QDir::Files, QDir::Name),
              names.mid(expected))
        << "the oldest go first";
    for (int i = 1; i <= kSegments; ++i) {
        const QString index = managed + "/" + vxtest::managedName(i) + ".vxr-index.json";
        EXPECT_EQ(QFileInfo::exists(index), i > expected) << "index " << i;
    }
    EXPECT_TRUE(QFileInfo::exists(part)) << "the recording being written stays";
    EXPECT_TRUE(QFileInfo::exists(part + ".idx"));

    // The recording goes on and finishes normally.
    ASSERT_GT(avi_write_video(recording, picture.data(), int(picture.size()), 0, 1), 0);
    EXPECT_EQ(avi_write_close(recording), 0);
    EXPECT_FALSE(QFileInfo::exists(part + ".idx"));
    EXPECT_TRUE(publishSegment(part));
    EXPECT_EQ(umount(mountPoint.toLocal8Bit().constData()), 0) << std::strerror(errno);
}

TEST(RealVolumeReclaim, DeletesOldestFirstUntil512MiBAreFreeAndKeepsTheRecordingBeingWritten)
{
    const char* inside = std::getenv(kInsideVariable);
    if (inside != nullptr && inside[0] != '\0') {
        reclaimOnTmpfs(QString::fromLocal8Bit(inside));
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs in a private mount namespace (unshare -m) needs root";
    const vxtest::ChildRun probe = vxtest::run_child({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"},
                                                     20000);
    if (probe.status != 0)
        GTEST_SKIP() << "unshare -m is not available here: " << probe.err;

    vxtest::TempDir dir;
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
    ASSERT_FALSE(self.empty());
    setenv(kInsideVariable, dir.path().c_str(), 1);
    const vxtest::ChildRun run = vxtest::run_child(
        {"/usr/bin/unshare", "-m", "--propagation", "private", self,
         "--gtest_filter=RealVolumeReclaim.DeletesOldestFirstUntil512MiBAreFreeAndKeepsTheRecordingBeingWritten"},
        120000);
    unsetenv(kInsideVariable);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).isEmpty()) << "the tmpfs went with its namespace";
}

} // namespace
