/*
 * Writes the picture the playback widget shows for one camera at one moment to a PNG file. It
 * scans the whole local day around that moment, narrows the result to one camera by key prefix,
 * and gives the segments to a player that is never shown as a window. A local event loop then runs
 * until the player has an image, reports a failed path or takes too long. The widget needs a
 * QApplication to exist before the command is run.
 */
#include "tools/vx-archive/archive_frame_command.h"
#include "tools/vx-archive/archive_time.h"

#include "archive/local_archive_day_scan.h"
#include "archive/local_recording_roots.h"
#include "ui/archive/local_archive_playback.h"
#include "ui/archive/local_archive_preview.h"

#include "ui_LocalArchivePlayback.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace {

int usage(const char* problem)
{
    fprintf(stderr, "vx-archive frame: %s\nusage: vx-archive frame --camera KEY --at T -o PNG [--root DIR]...\n",
            problem);
    return 2;
}

} // namespace

int runFrameCommand(const QStringList& args)
{
    QString camera;
    QString output;
    QStringList roots;
    qint64 at = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage("an option lacks its value");
        const QString& arg = args[i];
        const QString value = args[++i];
        if (arg == "--camera")
            camera = value;
        else if (arg == "--at")
            at = ArchiveTool::parseTime(value);
        else if (arg == "-o")
            output = value;
        else if (arg == "--root")
            roots << value;
        else
            return usage("unknown option");
    }
    // A time that parseTime could not read is 0 and is refused here like a missing one.
    if (camera.size() < 8 || output.isEmpty() || at <= 0)
        return usage("--camera (8 or more characters), --at and -o are needed");
    if (roots.isEmpty())
        roots = LocalRecordingStorage::recordingRootsForPlayback();

    // The player sees the day of the time asked for, as the window does.
    const QDate day = QDateTime::fromMSecsSinceEpoch(at).date();
    const std::atomic<bool> cancel {false};
    // The range runs from local midnight to the next local midnight. Asking for the start of the
    // next day, and not adding 24 hours, keeps it right on days of 23 or 25 hours when the clocks
    // change.
    const auto found = LocalArchiveDayScan::scan(roots, day.startOfDay().toMSecsSinceEpoch(),
                                                 day.addDays(1).startOfDay().toMSecsSinceEpoch(), cancel);
    QSet<QString> keys;
    QList<LocalRecordingCatalog::Segment> segments;
    // The segments are gathered by prefix alone and may mix cameras, so they must not be used
    // before the check for exactly one key below.
    for (const auto& s : found) {
        if (s.camera.startsWith(camera)) {
            keys.insert(s.camera);
            segments << s;
        }
    }
    if (keys.size() != 1) {
        fprintf(stderr, "vx-archive frame: %s\n", keys.isEmpty() ? "no recordings of this camera on that day"
                                                                   : "the key names more than one camera");
        // No recording is an ordinary failure (1); an ambiguous prefix is a bad option (2).
        return keys.isEmpty() ? 1 : 2;
    }
    LocalArchivePlayback player;
    player.resize(640, 420);
    // The segments have to be set before the seek, which looks for its time among them.
    player.setSegments(segments);
    player.seekWall(at, true, true);
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    // Polls the player's state every 20 ms. The 20000 ms limit ends the wait when neither an image
    // nor a failure turns up.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!player.preview->image.isNull() || !player.failedPath.isEmpty() || waited.elapsed() > 20000)
            loop.quit();
    });
    poll.start(20);
    // Runs events while it waits, so the player's own timers and queued signals are served; a
    // plain sleep would hold them up.
    loop.exec();
    // Printed before the image is checked, so the status line also appears when there is no
    // picture or the wait ran out.
    printf("%s\n", qPrintable(player.ui->statusLabel->text()));
    // A timeout, a failed path and a file that cannot be written all end in exit code 1.
    if (player.preview->image.isNull() || !player.preview->image.save(output, "PNG"))
        return 1;
    return 0;
}
