// Deletion of local recordings beside find: 20,000 indexed finished segments in a
// managed archive folder, planned and removed by planFinishedDeletion and
// removePlannedRecordings, and an identical copy removed by
// "find DIR -maxdepth 1 ( -name 'vxr-live-*.avi' -o -name '*.vxr-index.json' ) -delete".
// Each run copies a prepared folder twice (not timed), then times both, and takes
// each side's CPU (user and system) too: the time of deleting freshly copied files
// swings with the disk's write-back and discards, which fall on either side; the
// CPU figure is their work alone. The order alternates from run to run. Not a
// test: it prints each run, the medians of the runs' ratios and the goal.
#include "archive/local_recording_catalog.h"
#include "archive/local_recording_deletion.h"
#include "archive/local_recording_storage.h"
#include "bench/bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kGoal = 2.0;
constexpr int kSegments = 20000;
const QString kCamera(64, QChar('c'));
constexpr qint64 kStart = 1774778400000;

// User and system CPU seconds of this process, or of its waited-for children.
double cpu_s(int who)
{
    rusage ru {};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The prepared managed folder: kSegments small ".avi" files, each with its index.
bool prepare(const QString& managed)
{
    if (!QDir().mkpath(managed))
        return false;
    for (int i = 0; i < kSegments; ++i) {
        const QString path = QStringLiteral("%1/vxr-live-2026032910%2-%3.avi")
                                 .arg(managed)
                                 .arg(i, 7, 10, QChar('0'))
                                 .arg(QString::number(i, 16).rightJustified(32, '0'));
        QFile media(path);
        if (!media.open(QIODevice::WriteOnly) || media.write("RIFF") != 4)
            return false;
        media.close();
        if (!LocalRecordingCatalog::write({path, kCamera, "Bench", kStart + qint64(i) * 4000, 4000, false}))
            return false;
    }
    return true;
}

// A fresh copy of the prepared folder as root/Vextora-Live-Archive.
bool copyTo(const QString& prepared, const QString& root)
{
    QDir(root).removeRecursively();
    return QDir().mkpath(root) &&
        bench_run({"cp", "-a", prepared.toStdString(), (root + "/Vextora-Live-Archive").toStdString()}) == 0;
}

int leftIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("vxr-live-*"), QStringLiteral("*.vxr-index.json")}, QDir::Files)
        .size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            runs = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: archive_cleanup_bench [--runs N]\n");
            return 2;
        }
    }
    printf("%s\n", bench_load_text().c_str());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString prepared = dir.path() + "/prepared";
    if (!prepare(prepared)) {
        printf("archive cleanup: could not prepare %d segments\n", kSegments);
        return 1;
    }
    const QString ours = dir.path() + "/ours";
    const QString theirs = dir.path() + "/find";
    std::vector<double> total, plan, removal, reference, ratios, cpuRatios;
    for (int run = -1; run < runs; ++run) { // run -1 warms the cache
        // The side that runs first gets the copy made last: each side's files wait
        // alike, in turn, for the page cache's write-back before they are deleted.
        const bool oursFirst = run % 2 == 0;
        if (!copyTo(prepared, oursFirst ? theirs : ours) || !copyTo(prepared, oursFirst ? ours : theirs)) {
            printf("archive cleanup: could not copy the prepared folder\n");
            return 1;
        }
        double planned = 0, removed = 0, found = 0, oursCpu = 0, findCpu = 0;
        LocalRecordingStorage::DeleteResult result;
        qint64 planFiles = 0;
        auto runOurs = [&] {
            std::atomic<bool> cancel {false};
            const double c0 = cpu_s(RUSAGE_SELF);
            const double t0 = now_s();
            const LocalRecordingStorage::DeletePlan p = LocalRecordingStorage::planFinishedDeletion({ours}, cancel);
            const double t1 = now_s();
            result = LocalRecordingStorage::removePlannedRecordings(p, cancel);
            const double t2 = now_s();
            planFiles = p.files;
            oursCpu = cpu_s(RUSAGE_SELF) - c0;
            planned = t1 - t0;
            removed = t2 - t1;
        };
        int rc = -1;
        auto runFind = [&] {
            const double c0 = cpu_s(RUSAGE_CHILDREN);
            const double t0 = now_s();
            rc = bench_run({"find", (theirs + "/Vextora-Live-Archive").toStdString(), "-maxdepth", "1", "(", "-name",
                            "vxr-live-*.avi", "-o", "-name", "*.vxr-index.json", ")", "-delete"});
            found = now_s() - t0;
            findCpu = cpu_s(RUSAGE_CHILDREN) - c0;
        };
        if (oursFirst) {
            runOurs();
            runFind();
        } else {
            runFind();
            runOurs();
        }
        if (planFiles != kSegments || result.removed != kSegments || result.skipped != 0 ||
            result.indexFailures != 0 || leftIn(ours + "/Vextora-Live-Archive") != 0 || rc != 0 ||
            leftIn(theirs + "/Vextora-Live-Archive") != 0) {
            printf("archive cleanup: planned %lld, removed %lld, skipped %lld, index failures %lld, find exit %d\n",
                   (long long)planFiles, (long long)result.removed, (long long)result.skipped,
                   (long long)result.indexFailures, rc);
            return 1;
        }
        if (run >= 0) {
            total.push_back(planned + removed);
            plan.push_back(planned);
            removal.push_back(removed);
            reference.push_back(found);
            ratios.push_back((planned + removed) / found);
            cpuRatios.push_back(findCpu > 0 ? oursCpu / findCpu : -1);
            printf("run %d (%s first): ours %.3f s (CPU %.3f s), find %.3f s (CPU %.3f s), ratio %.2f | %s\n", run,
                   run % 2 == 0 ? "ours" : "find", planned + removed, oursCpu, found, findCpu,
                   (planned + removed) / found, bench_load_text().c_str());
            fflush(stdout);
        }
    }
    // Each run's two sides ran under the same load: the median of the runs' ratios.
    const double ratio = bench_median(ratios);
    const double cpuRatio = bench_median(cpuRatios);
    bench_print_ratio("archive cleanup, plan and removal over find -delete, time", ratio, kGoal);
    bench_print_ratio("archive cleanup, plan and removal over find -delete, CPU (user + system)", cpuRatio, kGoal);
    printf("archive cleanup (20,000 indexed segments), medians: plan + removal %.3f s (plan %.3f s, removal %.3f s), "
           "find -delete %.3f s\n",
           bench_median(total), bench_median(plan), bench_median(removal), bench_median(reference));
    printf("%s\n", bench_load_text().c_str());
    return 0;
}
