// vx-tile --record and --media-info.
#include "tools/vx-tile/tile_record.h"

#include "app/app_settings.h"
#include "media/player/video_player.h"
#include "ui/tile/media_info.h"
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/video_widget.h"
#include "ui_MediaInfo.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {

// The player is tested for null before it is asked whether it can record.
bool live(const VideoWidget& tile)
{
    return tile.playingFlag() == 1 && tile.diagnosis().state == LiveDiagnostics::StateLive && tile.player()
        && tile.player()->canStartRecording();
}

} // namespace

int runTileRecord(QApplication& app, VideoWidget& tile, const QString& folder, int seconds)
{
    if (!QDir().mkpath(folder)) {
        fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QString absolute = QDir(folder).absolutePath();
    saveRecordPath(absolute);
    QSettings().setValue(QStringLiteral("localArchive/fifo"), false);
    // The names present before the run are kept, so that only files with new names are reported at
    // the end.
    const QStringList before = QDir(absolute).entryList({QStringLiteral("*.avi")}, QDir::Files);

    bool started = false;
    QString lastLine;
    QTimer poll;
    // The first tick that finds the tile live starts the recording and, if that is accepted, the
    // timer that ends the run after seconds. Time spent waiting for video therefore doesn't
    // shorten the recording.
    QObject::connect(&poll, &QTimer::timeout, &tile, [&] {
        if (!started && live(tile)) {
            started = true;
            if (!tile.recording().setLocal(true))
                printf("record: refused\n");
            else
                QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
        }
        if (!started)
            return;
        // 2 means a local recording is running, 1 that one is in progress without running yet, 0
        // neither.
        const int state = tile.recording().isRecordingLocally() ? 2 : tile.recording().inProgress() ? 1 : 0;
        const QString line = QStringLiteral("record %1: %2").arg(state).arg(tile.recording().status());
        if (line != lastLine) {
            printf("%s\n", qPrintable(line));
            fflush(stdout);
            lastLine = line;
        }
        // An error with nothing in progress ends the run early, without waiting for the timer.
        if (state == 0 && !tile.recording().error().isEmpty())
            app.quit();
    });
    poll.start(100);
    // Never live: give up after twice the time asked for (at least 20 s).
    QTimer::singleShot(qMax(20, seconds * 2) * 1000, &app, [&] {
        // With seconds at 5 this check comes after 20 s, with 15 after 30 s. A run that has
        // started is left to its own timer.
        if (!started)
            app.quit();
    });
    app.exec();
    poll.stop();
    // Stopped before the folder is listed, because the file sizes are read right after.
    if (started)
        tile.recording().setLocal(false);
    int written = 0;
    for (const QFileInfo& f : QDir(absolute).entryInfoList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name)) {
        // Files from before the run and empty files don't count as written.
        if (before.contains(f.fileName()) || f.size() <= 0)
            continue;
        printf("file: %s (%lld bytes)\n", qPrintable(f.absoluteFilePath()), static_cast<long long>(f.size()));
        ++written;
    }
    if (written == 0) {
        printf("no file written: %s\n", qPrintable(started ? tile.recording().status() : QStringLiteral("not live")));
        return 1;
    }
    return 0;
}

// The window is opened and its fields are printed even when the wait timed out; only the return
// value tells the two cases apart.
int runTileMediaInfo(QApplication& app, VideoWidget& tile, int seconds)
{
    bool ready = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &tile, [&] {
        // Besides a picture size, the wait asks for a known frame rate, since that field is
        // printed too.
        if (live(tile) && tile.player()->getVideoWidth() > 0 && tile.player()->getFrameRate() > 0) {
            ready = true;
            app.quit();
        }
    });
    poll.start(100);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    poll.stop();
    tile.slotMediaInfo();
    MediaInfo* info = tile.mediaDialogs().mediaInfoDialog();
    if (info == nullptr)
        return 1;
    const Ui_MediaInfo* f = info->form();
    // simplified() drops the extra blanks that an empty field would leave between its neighbours.
    printf("video: %s\n", qPrintable(QStringList({f->editVideoCodec->text(), f->editResolution->text(),
        f->editFrameRate->text()}).join(QLatin1Char(' ')).simplified()));
    printf("audio: %s\n", qPrintable(QStringList({f->editAudioCodec->text(), f->editSampleRate->text(),
        f->editChannel->text()}).join(QLatin1Char(' ')).simplified()));
    printf("url: %s\n", qPrintable(f->editUrl->text()));
    info->close();
    return ready ? 0 : 1;
}
