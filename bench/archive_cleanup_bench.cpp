// Deletion of local recordings beside find: 20,000 indexed finished segments in a
// managed archive folder, planned and removed by planFinishedDeletion and
// removePlannedRecordings, and an identical copy removed by
// "find DIR -maxdepth 1 ( -name 'vxr-live-*.avi' -o -name '*.vxr-index.json' ) -delete".
// Each run copies a prepared folder twice (not timed), then times both; the order
// alternates from run to run. Not a test: it prints the medians, the ratio and the goal.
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
#include <vector>

namespace {

constexpr double kGoal = 2.0;
constexpr int kRuns = 5;
constexpr int kSegments = 20000;
const QString kCamera(64, QChar('c'));
constexpr qint64 kStart = 1774778400000;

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
    std::vector<double> total, plan, removal, reference;
    for (int run = -1; run < kRuns; ++run) { // run -1 warms the cache
        if (!copyTo(prepared, ours) || !copyTo(prepared, theirs)) {
            printf("archive cleanup: could not copy the prepared folder\n");
            return 1;
        }
        double planned = 0, removed = 0, found = 0;
        LocalRecordingStorage::DeleteResult result;
        qint64 planFiles = 0;
        auto runOurs = [&] {
            std::atomic<bool> cancel {false};
            const double t0 = now_s();
            const LocalRecordingStorage::DeletePlan p = LocalRecordingStorage::planFinishedDeletion({ours}, cancel);
            const double t1 = now_s();
            result = LocalRecordingStorage::removePlannedRecordings(p, cancel);
            const double t2 = now_s();
            planFiles = p.files;
            planned = t1 - t0;
            removed = t2 - t1;
        };
        int rc = -1;
        auto runFind = [&] {
            const double t0 = now_s();
            rc = bench_run({"find", (theirs + "/Vextora-Live-Archive").toStdString(), "-maxdepth", "1", "(", "-name",
                            "vxr-live-*.avi", "-o", "-name", "*.vxr-index.json", ")", "-delete"});
            found = now_s() - t0;
        };
        if (run % 2 == 0) {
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
        }
    }
    const double ratio = bench_median(total) / bench_median(reference);
    bench_print_ratio("archive cleanup, plan and removal over find -delete", ratio, kGoal);
    printf("archive cleanup (20,000 indexed segments): plan + removal %.3f s (plan %.3f s, removal %.3f s), "
           "find -delete %.3f s, ratio %.2f (goal <= %.1f) %s\n",
           bench_median(total), bench_median(plan), bench_median(removal), bench_median(reference), ratio, kGoal,
           ratio <= kGoal ? "met" : "MISSED");
    printf("%s\n", bench_load_text().c_str());
    return 0;
}
