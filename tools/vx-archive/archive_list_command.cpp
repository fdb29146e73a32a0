// vx-archive list [--root DIR]... [--camera KEY] [--day YYYY-MM-DD]
#include "tools/vx-archive/archive_list_command.h"

#include "archive/local_recording_catalog.h"
#include "archive/local_recording_segments.h"
#include "archive/local_recording_storage.h"
#include "tools/vx-archive/archive_command_util.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace ArchiveTool;

namespace {

// A managed name is "vxr-live-", 17 digits, a dash, 32 lower-case hex digits and .avi or .part;
// upper-case hex does not match. Other folders follow the storage code's own rule. The expression
// is static, so it is built once and not for each file.
bool segmentName(const QString& name, bool managed)
{
    static const QRegularExpression managedName(QStringLiteral("^vxr-live-[0-9]{17}-[0-9a-f]{32}\\.(avi|part)$"));
    if (managed)
        return managedName.match(name).hasMatch();
    return LocalRecordingStorage::unmanagedSegmentName(name);
}

} // namespace

// Sorts the files of all roots into finished, unfinished and unindexed, and prints only after the
// last folder, because the finished ones are ordered by start across all roots.
int runListCommand(const QStringList& args)
{
    Options options;
    QString error;
    if (!parseOptions(args, {"--root", "--camera", "--day"}, {}, &options, &error) || !options.positional.isEmpty()) {
        err(error.isEmpty() ? QStringLiteral("list takes no plain arguments") : error);
        return 2;
    }
    // Compared with the whole key further down; a prefix, as export and frame take it, matches
    // nothing here.
    const QString camera = options.value("--camera");
    // Stays invalid without --day, and an invalid date means no filter by day.
    QDate day;
    if (!options.value("--day").isEmpty()) {
        day = QDate::fromString(options.value("--day"), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) {
            err(QStringLiteral("--day wants YYYY-MM-DD"));
            return 2;
        }
    }
    QList<LocalRecordingCatalog::Segment> finished;
    QStringList unfinished;
    QStringList unindexed;
    QStringList seen;
    for (const QString& root : rootsOf(options)) {
        const QString managedFolder = LocalRecordingStorage::managedDirectory(root, false);
        // Each root gives two folders, the managed one and the root itself. canonicalFilePath is
        // empty for a path that does not exist, and the check below passes over it.
        for (const QString& folder : {managedFolder, QFileInfo(root).canonicalFilePath()}) {
            if (folder.isEmpty() || seen.contains(folder))
                continue;
            // Keeps a folder from being listed twice when a root is given twice or reached through
            // a symbolic link.
            seen << folder;
            const bool managed = folder == managedFolder;
            const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& entry : entries) {
                if (!segmentName(entry.fileName(), managed))
                    continue;
                const QString path = entry.absoluteFilePath();
                // An index file beside the recording marks it as unfinished too: x.avi counts as
                // finished only when there is no x.avi.idx.
                if (path.endsWith(QStringLiteral(".part")) || QFileInfo::exists(path + QStringLiteral(".idx"))) {
                    unfinished << path;
                    continue;
                }
                const LocalRecordingCatalog::Segment record = LocalRecordingCatalog::read(entry);
                // An empty path is how read tells that it got no record. This and the unfinished
                // case come before the filters, so such files are listed whatever --camera and
                // --day say.
                if (record.path.isEmpty()) {
                    unindexed << path;
                    continue;
                }
                if (!camera.isEmpty() && record.camera != camera)
                    continue;
                // Goes by the local date of the start alone: a recording from 23:50 to 00:10 is
                // listed under the first day and not under the second.
                if (day.isValid() && QDateTime::fromMSecsSinceEpoch(record.startUtcMs).date() != day)
                    continue;
                finished << record;
            }
        }
    }
    // Stable, so recordings with the same start keep the order in which the folders gave them.
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return a.startUtcMs < b.startUtcMs; });
    for (const LocalRecordingCatalog::Segment& s : finished) {
        // Seven fields parted by tabs. The four texts go into one arg call, which fills their
        // places in a single pass, so a camera name such as "Gate %1" is printed unchanged.
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                .arg(QDateTime::fromMSecsSinceEpoch(s.startUtcMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                .arg(s.startUtcMs)
                .arg(s.durationMs)
                .arg(s.audio ? QStringLiteral("audio") : QStringLiteral("-"), s.camera, s.name, s.path));
    }
    for (const QString& path : unfinished)
        out(QStringLiteral("unfinished %1").arg(path));
    for (const QString& path : unindexed)
        out(QStringLiteral("unindexed %1").arg(path));
    return 0;
}
