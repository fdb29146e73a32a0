// Option reading and output of the vx-archive commands.
#include "tools/vx-archive/archive_command_util.h"

#include "archive/local_recording_roots.h"

#include <QHash>

namespace ArchiveTool {

// Walks the arguments once, left to right, and stops at the first bad one with *error set, so *out
// may then be partly filled. Repeats add up: "--root a --root b" leaves values["--root"] as [a,
// b].
bool parseOptions(const QStringList& args, const QStringList& withValue, const QStringList& flags, Options* out,
                  QString* error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The argument after a value option is taken as it stands, even with a leading dash, and
        // ++i keeps it from being read again as an option.
        if (withValue.contains(arg)) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            out->values[arg].append(args[++i]);
        } else if (flags.contains(arg)) {
            out->flags.append(arg);
        } else if (arg.startsWith(QLatin1Char('-'))) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else {
            out->positional.append(arg);
        }
    }
    return true;
}

void out(const QString& line)
{
    fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    // Flushed per line so that a reader behind a pipe sees each line as it happens.
    fflush(stdout);
}

void err(const QString& line)
{
    fprintf(stderr, "vx-archive: %s\n", line.toLocal8Bit().constData());
}

QStringList rootsOf(const Options& options)
{
    const QStringList given = options.values.value(QStringLiteral("--root"));
    return given.isEmpty() ? LocalRecordingStorage::recordingRootsForPlayback() : given;
}

} // namespace ArchiveTool
