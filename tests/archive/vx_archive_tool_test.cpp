// vx-archive as a child process: list, delete and reclaim over temporary roots, and
// record from the RTSP test server into the managed archive.
#include "archive/local_recording_storage.h"
#include "tests/archive/archive_files_helper.h"
#include "tests/archive/archive_settings_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#ifdef VX_ARCHIVE_TOOL

namespace {

using namespace vxtest;

// Callers pass just the subcommand and its options. The list is taken by value, so putting the
// program path in front changes nothing for the caller. The tests read the exit status, standard
// output and standard error from the result separately.
ChildRun tool(std::vector<std::string> args, int limit_ms = 60000)
{
    args.insert(args.begin(), VX_ARCHIVE_TOOL);
    return run_child(args, limit_ms);
}

// Empty pieces are dropped, so the newline that ends the output adds no entry and size() is the
// number of non-blank lines.
QStringList lines(const std::string& text)
{
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Two recordings get an index, one file keeps the .part suffix and one finished file has no index.
// That makes four lines: the indexed pair by start, then one "unfinished" and one "unindexed".
TEST(VxArchiveTool, ListsFinishedRecordingsByStartThenUnfinishedAndUnindexed)
{
    PrivateSettings settings;
    // The expected lines are compared as whole paths, so symbolic links in the temporary path are
    // resolved before it reaches the tool. canonicalFilePath() returns an empty string for a path
    // that does not exist, so the folder has to be there first.
    const QString root = QFileInfo(settings.folder("root")).canonicalFilePath();
    const QString managed = LocalRecordingStorage::managedDirectory(root, true);
    const QString later = managed + "/" + managedName(1);
    const QString earlier = managed + "/" + managedName(2);
    writeFile(later);
    writeFile(earlier);
    writeIndex(later, kArchiveCamera);
    // The explicit start puts this recording first although its name carries the higher number.
    // The default start used for the other index has to be later than this one for the order to
    // hold.
    writeIndex(earlier, kOtherCamera, 1600000000000);
    writeFile(managed + "/" + managedName(3, ".part"));
    writeFile(managed + "/" + managedName(4));
    const ChildRun all = tool({"list", "--root", root.toStdString()});
    ASSERT_EQ(all.status, 0) << all.err;
    const QStringList out = lines(all.out);
    ASSERT_EQ(out.size(), 4) << all.out;
    const QStringList first = out[0].split('\t');
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[1], QStringLiteral("1600000000000")) << "by start, not by name";
    EXPECT_EQ(first[2], QStringLiteral("30000"));
    EXPECT_EQ(first[3], QStringLiteral("-"));
    EXPECT_EQ(first[5], QStringLiteral("Gate"));
    EXPECT_EQ(out[2], "unfinished " + managed + "/" + managedName(3, ".part"));
    EXPECT_EQ(out[3], "unindexed " + managed + "/" + managedName(4));

    // The filter drops the one indexed recording of the other camera, 4 - 1 = 3 lines. The
    // unfinished and unindexed files have no index to match and are still listed.
    const ChildRun one = tool({"list", "--root", root.toStdString(), "--camera", kOtherCamera.toStdString()});
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(lines(one.out).size(), 3);
    EXPECT_TRUE(lines(one.out)[0].endsWith(earlier));
    const ChildRun otherDay = tool({"list", "--root", root.toStdString(), "--day", "2001-01-01"});
    EXPECT_EQ(lines(otherDay.out).size(), 2) << "only the unfinished and unindexed lines";
    // Status 2 stands for a command line that is refused, as against 1 for a run that fails.
    EXPECT_EQ(tool({"list", "--day", "tomorrow"}).status, 2);
}

// The same command runs twice. Without --yes it exits with 0, prints the plan and leaves the file
// in place; with --yes it removes the file. The .part file is in neither the count nor the
// deletion.
TEST(VxArchiveTool, DeletePrintsThePlanAndRemovesItOnlyWithYes)
{
    PrivateSettings settings;
    const QString root = QFileInfo(settings.folder("root")).canonicalFilePath();
    const QString managed = LocalRecordingStorage::managedDirectory(root, true);
    writeFile(managed + "/" + managedName(1));
    writeFile(managed + "/" + managedName(2, ".part"));
    const ChildRun plan = tool({"delete", "--root", root.toStdString()});
    ASSERT_EQ(plan.status, 0) << plan.err;
    // The whole output is compared, so an extra line fails the test. The recording counts as
    // finished although no index was written for it.
    EXPECT_EQ(lines(plan.out), (QStringList {"1 finished recording(s), 4 bytes (4 bytes)", "folder " + managed}));
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(1)));
    const ChildRun done = tool({"delete", "--root", root.toStdString(), "--yes"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(lines(done.out).last(), QStringLiteral("Deleted 1 recording(s)."));
    EXPECT_FALSE(QFileInfo::exists(managed + "/" + managedName(1)));
    EXPECT_TRUE(QFileInfo::exists(managed + "/" + managedName(2, ".part")));
}

TEST(VxArchiveTool, ReclaimReportsItsStatus)
{
    PrivateSettings settings;
    const QString root = settings.folder("root");
    // A root that does not exist is a failed run: status 1, with the reason as a single line on
    // standard output.
    const ChildRun missing = tool({"reclaim", "--root", (root + "/missing").toStdString()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(lines(missing.out), QStringList {"status VolumeUnavailable"});
    EXPECT_EQ(tool({"reclaim"}).status, 2);
}

// Records for three seconds from a local server, then checks that list shows the one published
// file under the same path and with the name given to record.
TEST(VxArchiveTool, RecordsFromTheRtspServerIntoTheManagedArchive)
{
    PrivateSettings settings;
    PeerProcess server;
    // The port is needed for the URL below, so the test stops here if the server does not start.
    ASSERT_TRUE(server.start("rtsp_server.py"));
    const QString root = QFileInfo(settings.folder("root")).canonicalFilePath();
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/mjpeg25";
    const ChildRun rec = tool({"record", url, "--root", root.toStdString(), "-s", "3", "--name", "Yard"}, 120000);
    ASSERT_EQ(rec.status, 0) << rec.err << rec.out;
    const QStringList published = lines(rec.out);
    ASSERT_EQ(published.size(), 1) << rec.out;
    EXPECT_TRUE(published[0].startsWith("published " + root + "/Vextora-Live-Archive/vxr-live-"));
    const ChildRun list = tool({"list", "--root", root.toStdString()});
    const QStringList listed = lines(list.out);
    ASSERT_EQ(listed.size(), 1) << list.out;
    const QStringList fields = listed[0].split('\t');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[4].size(), 64);
    EXPECT_EQ(fields[5], QStringLiteral("Yard"));
    // "published " is 10 characters long, so mid(10) leaves the bare path, which must equal the
    // last field of the list line.
    EXPECT_EQ(fields[6], published[0].mid(10));

    // A source that cannot be opened must end with status 1 and a message on standard error, not
    // with the status 2 of a bad command line.
    const ChildRun refused = tool({"record", "rtsp://127.0.0.1:1/none", "--root", root.toStdString(), "-s", "2"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(QString::fromStdString(refused.err).isEmpty());
}

} // namespace

#endif
