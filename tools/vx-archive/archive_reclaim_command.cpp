// vx-archive reclaim --root DIR [--max-used P]
#include "tools/vx-archive/archive_reclaim_command.h"

#include "archive/local_recording_reclaim.h"
#include "tools/vx-archive/archive_command_util.h"

#include <QDir>
#include <QSet>

using namespace ArchiveTool;

namespace {

// The status is used as an index, so the names must stay in the order of ReclaimStatus, and a new
// status needs its name here.
const char* statusName(LocalRecordingStorage::ReclaimStatus status)
{
    static const char* const names[] = {"Done", "LockBusy", "VolumeUnavailable", "StillLow", "NothingRemovable"};
    return names[int(status)];
}

// Takes in the .avi files only; .part files are left out and never show up as deleted.
QSet<QString> segments(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("vxr-live-*.avi")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

int runReclaimCommand(const QStringList& args)
{
    Options options;
    QString error;
    if (!parseOptions(args, {"--root", "--max-used"}, {}, &options, &error) || options.value("--root").isEmpty()) {
        err(error.isEmpty() ? QStringLiteral("reclaim needs --root DIR") : error);
        return 2;
    }
    bool ok = true;
    // The text "95" stands in when the option is missing, so the default goes through the same
    // conversion as a typed value.
    const int maxUsed = options.value("--max-used", QStringLiteral("95")).toInt(&ok);
    if (!ok) {
        err(QStringLiteral("--max-used wants a percentage"));
        return 2;
    }
    const QString root = options.value("--root");
    const LocalRecordingStorage::Policy policy {true, maxUsed};
    std::atomic<bool> cancel {false};
    LocalRecordingStorage::ReclaimStatus status;
    // Each turn is one reclaim pass with its own report. StillLow asks for another pass; any other
    // status ends the loop.
    do {
        const QString folder = LocalRecordingStorage::managedDirectory(root, false);
        // reclaim returns only a status, so the deleted files are found by comparing the folder
        // before and after. With a, b, c before and c, d after, a and b are reported; d, recorded
        // meanwhile, is not.
        const QSet<QString> before = segments(folder);
        status = LocalRecordingStorage::reclaim(root, policy, cancel);
        QStringList deleted(before.begin(), before.end());
        const QSet<QString> after = segments(LocalRecordingStorage::managedDirectory(root, false));
        deleted.removeIf([&](const QString& name) { return after.contains(name); });
        // A QSet has no fixed order; sorting makes the output repeatable.
        deleted.sort();
        for (const QString& name : deleted)
            out(QStringLiteral("deleted %1").arg(QDir(folder).filePath(name)));
        out(QStringLiteral("status %1").arg(QString::fromLatin1(statusName(status))));
    } while (status == LocalRecordingStorage::ReclaimStatus::StillLow);
    // Only Done gives 0, so a busy lock or nothing left to remove counts as failure.
    return status == LocalRecordingStorage::ReclaimStatus::Done ? 0 : 1;
}
