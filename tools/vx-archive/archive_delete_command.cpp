// vx-archive delete [--root DIR]... [--yes]
#include "tools/vx-archive/archive_delete_command.h"

#include "archive/local_recording_deletion.h"
#include "tools/vx-archive/archive_command_util.h"

#include <QDir>
#include <QLocale>

using namespace ArchiveTool;

int runDeleteCommand(const QStringList& args)
{
    Options options;
    QString error;
    // A plain argument gets through parseOptions without an error text, so an empty error on the
    // next line means that case.
    if (!parseOptions(args, {"--root"}, {"--yes"}, &options, &error) || !options.positional.isEmpty()) {
        err(error.isEmpty() ? QStringLiteral("delete takes no plain arguments") : error);
        return 2;
    }
    std::atomic<bool> cancel {false};
    // The one plan feeds both the report and the removal, so what is handed over for deletion is
    // what was printed.
    const LocalRecordingStorage::DeletePlan plan = LocalRecordingStorage::planFinishedDeletion(rootsOf(options), cancel);
    out(QStringLiteral("%1 finished recording(s), %2 (%3 bytes)")
            .arg(plan.files)
            .arg(QLocale::c().formattedDataSize(plan.bytes, 2, QLocale::DataSizeIecFormat))
            .arg(plan.bytes));
    for (const LocalRecordingStorage::DeleteBatch& batch : plan.batches)
        out(QStringLiteral("folder %1").arg(QDir::toNativeSeparators(batch.directory)));
    // Without --yes this is a dry run: the totals and folders are printed and the exit code is 0.
    // An empty plan ends here too, even with --yes.
    if (!options.flags.contains(QStringLiteral("--yes")) || plan.files == 0)
        return 0;
    const LocalRecordingStorage::DeleteResult result = LocalRecordingStorage::removePlannedRecordings(plan, cancel);
    out(QStringLiteral("Deleted %1 recording(s).").arg(result.removed));
    // A recording can change or vanish between planning and removal, so the number removed may be
    // lower than the number planned.
    if (result.skipped > 0)
        out(QStringLiteral("Skipped %1 recording(s) that changed, were already removed or could not be deleted.")
                .arg(result.skipped));
    if (result.indexFailures > 0)
        out(QStringLiteral("Could not remove %1 associated index file(s).").arg(result.indexFailures));
    // Partial success counts as failure: 9 removed and 1 skipped exits with 1, as does an index
    // file left behind.
    return result.skipped > 0 || result.indexFailures > 0 ? 1 : 0;
}
