// vx-archive record URL --root DIR [-u U] [-p P] [-t tcp|udp] [-s SECONDS]
//                   [--segment-seconds N] [--name NAME]
#include "tools/vx-archive/archive_record_command.h"

#include "app/live_diagnostics.h"
#include "archive/local_recording_storage.h"
#include "archive/recording_env_archive.h"
#include "base/url_util.h"
#include "media/media_startup.h"
#include "media/player/player_hand_off.h"
#include "media/player/recording_env.h"
#include "media/player/rtsp_player.h"
#include "tools/vx-archive/archive_command_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <atomic>

using namespace ArchiveTool;

namespace {

// The hooks below take no argument that could carry the command's options, so these variables hold
// them. They must be set before the recording starts.
QString g_root;
int g_segment_seconds = 0;
// Counts the segments published; the exit code rests on it. Atomic, as publishing need not happen
// on the main thread.
std::atomic<int> g_published {0};

QString root() { return g_root; }
bool fifoOn() { return true; }
int segmentSeconds() { return g_segment_seconds; }

// Publishes as the archive does and tells which segment became finished.
bool publishAndTell(const QString& partPath)
{
    // Counted and printed only once publishing has worked, so a line on stdout means the finished
    // file is there.
    if (!LocalRecordingStorage::publishSegment(partPath))
        return false;
    g_published.fetch_add(1);
    // Five is the length of ".part": x.part is told as x.avi.
    out(QStringLiteral("published %1").arg(partPath.left(partPath.size() - 5) + QStringLiteral(".avi")));
    return true;
}

} // namespace

// Checks the options, puts its own hooks into the recording environment, then plays the address
// for a set time while the player records. Returns 2 for bad options, 1 when nothing was published
// or a write failed, else 0.
int runRecordCommand(const QStringList& args)
{
    Options options;
    QString error;
    if (!parseOptions(args, {"--root", "-u", "-p", "-t", "-s", "--segment-seconds", "--name"}, {}, &options, &error)
        || options.positional.size() != 1 || options.value("--root").isEmpty()) {
        err(error.isEmpty() ? QStringLiteral("record needs URL and --root DIR") : error);
        return 2;
    }
    const QString url = options.positional.first();
    const QString transport = options.value("-t", QStringLiteral("tcp"));
    bool secondsOk = true, segmentOk = true;
    const int seconds = options.value("-s", QStringLiteral("10")).toInt(&secondsOk);
    g_segment_seconds = options.value("--segment-seconds", QStringLiteral("0")).toInt(&segmentOk);
    // -s must be at least 1, while --segment-seconds may be 0, which is also its default. Text
    // that is no number is caught by the two ok flags.
    if (!secondsOk || seconds < 1 || !segmentOk || g_segment_seconds < 0
        || (transport != QStringLiteral("tcp") && transport != QStringLiteral("udp"))) {
        err(QStringLiteral("bad -s, --segment-seconds or -t"));
        return 2;
    }
    // Made absolute once, so a relative --root is resolved against the current folder at this
    // point and not at each later use.
    g_root = QFileInfo(options.value("--root")).absoluteFilePath();
    if (!QDir().mkpath(g_root)) {
        err(QStringLiteral("%1: the folder cannot be created").arg(g_root));
        return 1;
    }
    if (!media_startup()) {
        err(QStringLiteral("media layer start-up failed"));
        return 1;
    }
    // The archive's environment is registered first, then copied, and the copy goes back with four
    // hooks replaced; the rest stay as the archive set them. The other way round, the archive's
    // registration would come after these hooks.
    archive_register_recording_env();
    RecordingEnv env = recording_env();
    env.fifoPolicy = fifoOn;
    env.recordingRoot = root;
    env.recordTimeSeconds = segmentSeconds;
    env.publishSegment = publishAndTell;
    recording_env_register(env);

    // The key of the address without its user information, as a tile keys it.
    const QString bare = QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    const QString key = LiveDiagnostics::cameraKey(bare);
    const QString name = options.value("--name", QUrl(url).host());

    // QCoreApplication holds on to argc and argv, so they are declared before it and outlive it.
    int argc = 1;
    char arg0[] = "vx-archive";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    // Declared after the application so that it is destroyed first, while the application still
    // exists.
    CRtspPlayer player;
    player.setAuthInfo(options.value("-u"), options.value("-p"));
    player.setRtpOverUdp(transport == QStringLiteral("udp") ? 1 : 0);
    player.setVolume(0); // recording needs no sound output
    QString failure;
    // With app as context the handler runs on the application's thread, by way of the event loop
    // when the player signals from another one. That is why it can touch failure without a lock.
    QObject::connect(&player, &CVideoPlayer::notify, &app, [&](int code) {
        player_hand_off_acquire(); // the stream's description, written on the player's thread before the event
        // The playing event may come more than once; isRecording keeps a running recording from
        // being started again.
        if (code == PLAYER_EVE_PLAYING && !player.isRecording()) {
            if (!player.recordLocal(QStringLiteral("vx-archive"), key, name)) {
                failure = QStringLiteral("the recording could not start (is the root usable?)");
                app.quit();
            }
        } else if (code == PLAYER_EVE_CONNFAIL || code == PLAYER_EVE_AUTHFAILED || code == PLAYER_EVE_REJECTED
                   || code == PLAYER_EVE_CERT_CHANGED || code == PLAYER_EVE_SRTP_FAILED) {
            // Ends the wait at once and keeps the reason, which is printed only if no segment was
            // published.
            failure = QStringLiteral("the stream did not play (event %1)").arg(code);
            app.quit();
        }
    });
    if (!player.open(url, 0) || !player.play()) {
        err(QStringLiteral("the address does not play"));
        return 1;
    }
    // The time counts from here and not from the first picture, so with -s 10 a connection that
    // takes 3 seconds leaves about 7 of recording.
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Read while the recording is still on, before the player is taken down.
    const bool failed = player.localRecordingFailed();
    player.stopRecord();
    player.setClosing();
    player.close();
    // Looked at after stopRecord and close, so a segment published while stopping still counts. A
    // reason noted by the event handler goes before the general messages.
    if (g_published.load() == 0) {
        err(failure.isEmpty() ? (failed ? QStringLiteral("a write failed") : QStringLiteral("no segment was recorded"))
                              : failure);
        return 1;
    }
    // A lost stream after at least one published segment still gives 0; a failed write gives 1
    // even then.
    return failed ? 1 : 0;
}
