/*
 * Turns a camera key or key prefix and a time range into one clip file. The arguments are read
 * first, then the roots are scanned for the range, and the segments found serve to complete the
 * prefix to a single camera key. The segments chosen for that key go to the exporter, which
 * reports progress through a callback. An atomic flag is shared by the scan, the export and the
 * SIGINT handler, and the handler is in place only while the export runs.
 */
#include "tools/vx-archive/archive_export_command.h"
#include "tools/vx-archive/archive_time.h"

#include "archive/local_archive_day_scan.h"
#include "archive/local_clip_export.h"
#include "archive/local_clip_export_text.h"
#include "archive/local_recording_roots.h"

#include <QDateTime>
#include <QSet>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// At namespace scope because a signal handler gets no argument through which it could reach a
// local flag.
std::atomic<bool> g_cancel {false};

// Does nothing but store the flag, as little else may be done inside a signal handler; the export
// has to notice the flag itself.
extern "C" void onInterrupt(int)
{
    g_cancel.store(true);
}

// Returns the exit code for bad options, so callers can write return usage(...).
int usage(const char* problem)
{
    fprintf(stderr, "vx-archive export: %s\n"
                    "usage: vx-archive export --camera KEY --from T --to T -o FILE.mkv [--root DIR]...\n",
            problem);
    return 2;
}

} // namespace

int runExportCommand(const QStringList& args)
{
    QString camera;
    QString output;
    QStringList roots;
    qint64 from = 0;
    qint64 to = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Each option here takes a value, so a last argument without a follower is an error
        // whatever its name.
        if (i + 1 >= args.size())
            return usage("an option lacks its value");
        const QString value = args[++i];
        if (arg == "--camera")
            camera = value;
        else if (arg == "--from")
            from = ArchiveTool::parseTime(value);
        else if (arg == "--to")
            to = ArchiveTool::parseTime(value);
        else if (arg == "-o")
            output = value;
        else if (arg == "--root")
            roots << value;
        else
            return usage("unknown option");
    }
    // parseTime gives 0 for text it cannot read, so this catches a malformed time as well as one
    // left out.
    if (camera.size() < 8 || output.isEmpty() || from <= 0 || to <= 0)
        return usage("--camera (8 or more characters), --from, --to and -o are needed");
    if (roots.isEmpty())
        roots = LocalRecordingStorage::recordingRootsForPlayback();

    const QList<LocalRecordingCatalog::Segment> found = LocalArchiveDayScan::scan(roots, from, to, g_cancel);
    // A set, so many segments of one camera count as one key and only a prefix shared by different
    // cameras is refused.
    QSet<QString> keys;
    for (const auto& s : found)
        if (s.camera.startsWith(camera))
            keys.insert(s.camera);
    if (keys.size() > 1) {
        fprintf(stderr, "vx-archive export: %s names more than one camera\n", qPrintable(camera));
        return 2;
    }
    // With no match the typed text goes on as the key, and the outcome is then told by the
    // export's status and not by a message here.
    const QString key = keys.isEmpty() ? camera : *keys.cbegin();
    const QList<LocalRecordingCatalog::Segment> chain = LocalClipExport::select(found, key, from, to);

    // Cleared before the handler goes in, so that an interrupt arriving from then on is not wiped
    // out.
    g_cancel.store(false);
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    // Starts at -1 so that 0 % is printed as well. Shares of 0.121 and 0.128 both give 12, which
    // is printed once.
    int lastPercent = -1;
    const LocalClipExport::Result result = LocalClipExport::exportClip(
        chain, from, to, output, g_cancel, [&](double share) {
            const int percent = int(share * 100);
            if (percent != lastPercent) {
                lastPercent = percent;
                fprintf(stderr, "export: %d %%\n", percent);
            }
        });
    // Puts back the earlier SIGINT handling as soon as the export returns; a later Ctrl+C no
    // longer goes to onInterrupt.
    sigaction(SIGINT, &previous, nullptr);
    printf("%s\n", qPrintable(LocalClipExport::statusText(result)));
    fflush(stdout);
    return result.status;
}
