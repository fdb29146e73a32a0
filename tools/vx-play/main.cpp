// vx-play: plays a stream address through the RTSP player for a number of
// seconds or decoded frames, prints the event codes and the frame rate, and
// writes the last presented picture as PNG; with --record it also records the
// stream into AVI files in a folder. With --replay it plays a recording's replay
// address over a time range, and can seek or pause it while it plays.
#include "base/url_util.h"
#include "media/media_startup.h"
#include "media/player/p2p_player_bridge.h"
#include "media/player/player_hand_off.h"
#include "media/player/recording_env.h"
#include "media/player/rtsp_player.h"
#include "tools/common/tool_pins.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Parses the command line into an options record, sets up one player from it and lets the Qt event
// loop run until a final event, the time limit or the frame count ends it. The player's signals
// and a few timers drive everything in between: recording starts on the playing event, pictures
// are counted and kept as they arrive, and seek and pause fire after their delays. The handlers
// share main's local variables by reference. After the loop the figures are read from the player
// before it is closed, and then the summary, picture and exit status follow.
const char* event_name(int code)
{
    static const char* const names[] = {"stopped",   "connecting", "connect failed", "playing",
                                        "no signal", "data resumed", "authentication failed",
                                        "no data",   "SRTP negotiation failed", "rejected",
                                        "certificate changed since it was first trusted"};
    // The table has eleven entries, so 10 is the last valid index; 11 or a negative code gives
    // "unknown".
    return code >= 0 && code <= 10 ? names[code] : "unknown";
}

// Events after which the stream will not play (on).
bool is_final(int code)
{
    // Events not listed here leave the loop running, so the player may recover until the time
    // limit ends the run.
    return code == PLAYER_EVE_STOPPED || code == PLAYER_EVE_CONNFAIL || code == PLAYER_EVE_AUTHFAILED ||
           code == PLAYER_EVE_SRTP_FAILED || code == PLAYER_EVE_REJECTED || code == PLAYER_EVE_CERT_CHANGED;
}

int usage()
{
    fprintf(stderr, "usage: vx-play URL [-u USER] [-p PASSWORD] [-t tcp|udp] [-s SECONDS] [-n FRAMES]\n"
                    "               [-o PICTURE.png] [-w WIDTHxHEIGHT] [--record FOLDER] [--pin-folder DIR]\n"
                    "  plays for SECONDS (default 10) or until FRAMES frames are decoded;\n"
                    "  -w is the presentation size (default: the picture's own size);\n"
                    "  --record writes the stream into AVI files in FOLDER while it plays;\n"
                    "  --pin-folder: where certificate pins are kept (default: the client's data folder)\n"
                    "       vx-play URL --replay [--from T] [--to T] [--scale N] [--seek S,T] [--pause S,D] ...\n"
                    "  plays a replay address from T to T (ISO 8601 UTC, 2026-12-14T10:00:00Z) at speed N\n"
                    "  (-16 to 16, not 0); after S seconds seeks to T, or pauses for D seconds\n");
    return 2;
}

// Zero means "not given" for frames, from, to and scale, and a null pointer does for png, record
// and pin_folder. The parser refuses values that would collide with these marks.
struct Options {
    const char* url = nullptr;
    const char* user = "";
    const char* password = "";
    bool udp = false;
    int seconds = 10;
    long long frames = 0;
    const char* png = nullptr;
    int width = 3840;
    int height = 2160;
    const char* record = nullptr;
    const char* pin_folder = nullptr;
    bool replay = false;
    bool replay_options = false; // an option only a replay takes was given
    int64_t from = 0;
    int64_t to = 0;
    double scale = 0;
    // Minus one marks "no seek", because 0 is a valid delay: seek as soon as the loop runs.
    // pause_after works the same way.
    int seek_after = -1;
    int64_t seek_to = 0;
    int pause_after = -1;
    int pause_for = 0;
};

// "YYYY-MM-DDTHH:MM:SSZ" (the Z may be left out) as UTC seconds; false when unreadable.
bool parse_utc(const char* text, int64_t* out)
{
    struct tm tm {};
    const char* end = strptime(text, "%Y-%m-%dT%H:%M:%S", &tm);
    // Only the end of the text or a single Z may follow the seconds, so
    // "2026-12-14T10:00:00+01:00" is refused rather than read as UTC.
    if (end == nullptr || (*end != '\0' && strcmp(end, "Z") != 0))
        return false;
    // timegm takes the fields as UTC, so the machine's time zone has no influence.
    const time_t t = timegm(&tm);
    // Refuses the epoch itself along with failures, since 0 stands for a time not given.
    if (t <= 0)
        return false;
    *out = t;
    return true;
}

// "S,X": seconds after the start, then a time (seek) or a number of seconds (pause).
bool parse_pair(const char* text, int* after, const char** rest)
{
    const char* comma = strchr(text, ',');
    if (comma == nullptr || comma == text)
        return false;
    char* end = nullptr;
    long s = strtol(text, &end, 10);
    // The number must end exactly at the comma: "5,60" gives 5, "5x,60" fails. The limit of 86400
    // becomes 86400000 when main turns it into milliseconds, which fits an int.
    if (end != comma || s < 0 || s > 86400)
        return false;
    *after = int(s);
    *rest = comma + 1;
    return true;
}

// The folder of --record, for the recorder's settings hook.
QString g_record_folder;
// The settings hook takes no arguments, so the folder has to sit in a global that main fills
// before registering this function.
QString record_folder() { return g_record_folder; }

// The address comes first and the rest is read as option and value pairs. On false the record may
// be half filled, so the caller must not use it.
bool parse(int argc, char** argv, Options* o)
{
    if (argc < 2 || argv[1][0] == '-')
        return false;
    o->url = argv[1];
    for (int i = 2; i < argc; i += 2) {
        if (strcmp(argv[i], "--replay") == 0) {
            o->replay = true;
            // --replay has no value, so the step of two is cut to one: found at 2, i drops to 1
            // and the loop goes on at 3.
            i--;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* opt = argv[i];
        const char* val = argv[i + 1];
        if (strcmp(opt, "--from") == 0 || strcmp(opt, "--to") == 0) {
            o->replay_options = true;
            if (!parse_utc(val, strcmp(opt, "--from") == 0 ? &o->from : &o->to))
                return false;
        } else if (strcmp(opt, "--scale") == 0) {
            o->replay_options = true;
            char* end = nullptr;
            o->scale = strtod(val, &end);
            // Zero is refused because the record uses it for "no scale given"; trailing text, as
            // in "2x", is refused too.
            if (end == val || *end != '\0' || o->scale == 0 || o->scale < -16 || o->scale > 16)
                return false;
        } else if (strcmp(opt, "--seek") == 0) {
            o->replay_options = true;
            const char* rest = nullptr;
            // rest is set only when parse_pair succeeds, so the order of the two calls matters.
            if (!parse_pair(val, &o->seek_after, &rest) || !parse_utc(rest, &o->seek_to))
                return false;
        } else if (strcmp(opt, "--pause") == 0) {
            o->replay_options = true;
            const char* rest = nullptr;
            char* end = nullptr;
            if (!parse_pair(val, &o->pause_after, &rest))
                return false;
            long d = strtol(rest, &end, 10);
            if (end == rest || *end != '\0' || d < 0 || d > 3600)
                return false;
            o->pause_for = int(d);
        } else if (strcmp(opt, "-u") == 0) {
            o->user = val;
        } else if (strcmp(opt, "-p") == 0) {
            o->password = val;
        } else if (strcmp(opt, "-t") == 0) {
            if (strcmp(val, "udp") != 0 && strcmp(val, "tcp") != 0)
                return false;
            o->udp = strcmp(val, "udp") == 0;
        } else if (strcmp(opt, "-s") == 0) {
            // Text that does not start with a number gives 0 and is refused by the next test.
            o->seconds = atoi(val);
            if (o->seconds < 1)
                return false;
        } else if (strcmp(opt, "-n") == 0) {
            o->frames = atoll(val);
            if (o->frames < 1)
                return false;
        } else if (strcmp(opt, "-o") == 0) {
            o->png = val;
        } else if (strcmp(opt, "--record") == 0) {
            o->record = val;
        } else if (strcmp(opt, "--pin-folder") == 0 && val[0] != '\0') {
            // An empty folder name misses this branch and ends in the final else as an error.
            o->pin_folder = val;
        } else if (strcmp(opt, "-w") == 0) {
            if (sscanf(val, "%dx%d", &o->width, &o->height) != 2 || o->width < 1 || o->height < 1)
                return false;
        } else {
            return false;
        }
    }
    // Tested after the loop so that --replay may stand after the options that depend on it.
    if (o->replay_options && !o->replay)
        return false;
    // Compared only when both ends are given; a range of no length is refused.
    if (o->from > 0 && o->to > 0 && o->from >= o->to)
        return false;
    return true;
}

// The reverse of parse_utc, used for messages.
std::string utc_text(int64_t t)
{
    char buf[32] = "";
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    gmtime_r(&tt, &tm);
    strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, &opt))
        return usage();
    // Comes before the player is constructed, and a failure ends the run with 1, while bad options
    // end it with 2.
    if (!media_startup()) {
        fprintf(stderr, "vx-play: media layer start-up failed\n");
        return 1;
    }
    tool_use_pin_folder(opt.pin_folder);
    QCoreApplication app(argc, argv);
    CRtspPlayer player;
    player.setPlayerStatistics(true);
    player.setAuthInfo(QString::fromUtf8(opt.user), QString::fromUtf8(opt.password));
    player.setRtpOverUdp(opt.udp ? 1 : 0);
    player.setWindowSize(QSize(opt.width, opt.height));

    if (opt.record != nullptr) {
        // Made absolute once, so the recorder's hook and the messages name the same folder
        // whatever the working directory is later.
        g_record_folder = QDir(QString::fromLocal8Bit(opt.record)).absolutePath();
        if (!QDir().mkpath(g_record_folder)) {
            fprintf(stderr, "vx-play: %s: the folder cannot be created\n", opt.record);
            return 1;
        }
        // Starts from the current settings and replaces only the path, so the other hooks stay as
        // they are.
        RecordingEnv env = recording_env();
        env.recordPath = record_folder;
        recording_env_register(env);
    }

    QImage last;
    long long presented = 0;
    int exit_code = 0;
    QElapsedTimer clock;
    // Naming app as the context makes Qt run the handler in the thread of app, even when the
    // signal comes from a player thread. The plain variables shared by the handlers therefore need
    // no lock.
    QObject::connect(&player, &CVideoPlayer::notify, &app, [&](int code) {
        player_hand_off_acquire(); // what the player's thread wrote before the event (the stream's description)
        printf("event %d %s\n", code, event_name(code));
        fflush(stdout);
        // The playing event may come again, for instance after a resume; the isRecording test
        // keeps a running recording from being started a second time.
        if (code == PLAYER_EVE_PLAYING && opt.record != nullptr && !player.isRecording()) {
            if (player.record(QStringLiteral("vx-play"))) {
                printf("recording into %s\n", g_record_folder.toLocal8Bit().constData());
            } else {
                fprintf(stderr, "vx-play: recording into %s could not start\n", opt.record);
                exit_code = 1;
                app.quit();
            }
            fflush(stdout);
        }
        if (is_final(code)) {
            // A plain stop counts as success at this point, but the end of main still turns it
            // into 1 when nothing was decoded.
            exit_code = code == PLAYER_EVE_STOPPED ? 0 : 1;
            app.quit();
        }
    });
    // Replay timings: the first picture after the start, and after a seek's answer.
    enum class Await { First, SeekAnswer, SeekPicture, None };
    // A replay goes from First to None at its first picture. A seek that was sent sets SeekAnswer,
    // its answer sets SeekPicture, and the next picture prints the time and returns to None.
    // Without --replay the state starts at None and no timing is printed.
    Await await = opt.replay ? Await::First : Await::None;
    QElapsedTimer seekClock;
    // The stream's own time: its video RTP clock and the frames decoded, from the
    // first picture on, so a rate is judged by the stream and not by the wall.
    bool streamMarked = false;
    ZRCLOCK streamMark{};
    uint64_t streamMarkFrames = 0;
    QObject::connect(&player, &CVideoPlayer::macVideoFrameAvailable, &app, [&] {
        player_hand_off_acquire();
        QImage image = player.presentation().take();
        // A signal may find no picture waiting; such a call changes no count and ends no wait.
        if (!image.isNull()) {
            last = image;
            presented++;
            if (!streamMarked) {
                streamMark = player.videoClock();
                streamMarkFrames = player.decodedFrames();
                // While the clock is not anchored the mark stays open, and the next picture takes
                // it again.
                streamMarked = zrclock_anchored(&streamMark);
            }
            if (await == Await::First) {
                printf("first picture after %lld ms\n", static_cast<long long>(clock.elapsed()));
                await = Await::None;
            } else if (await == Await::SeekPicture) {
                printf("seek to %s: first picture after %lld ms\n", utc_text(opt.seek_to).c_str(),
                    static_cast<long long>(seekClock.elapsed()));
                await = Await::None;
            }
            fflush(stdout);
            // -n: ends at the picture that completes the count, not at the next poll.
            if (opt.frames > 0 && static_cast<long long>(player.decodedFrames()) >= opt.frames)
                app.quit();
        }
    });
    QTimer seekWatch;
    QObject::connect(&seekWatch, &QTimer::timeout, &app, [&] {
        // The seek is answered once the client has taken it in.
        if (await == Await::SeekAnswer
            && __atomic_load_n(&player.rtspClient().m_rua.replay.seek_start, __ATOMIC_ACQUIRE) == 0) {
            await = Await::SeekPicture;
            seekWatch.stop();
        }
    });

    char shown[400]; // the address as printed: its password masked
    if (!player.open(QString::fromUtf8(opt.url), 0)) {
        fprintf(stderr, "vx-play: %s: not a playable address\n", url_for_log(opt.url, shown, sizeof(shown)));
        return 1;
    }
    // Opening resets the session's settings: the replay ones go in after it.
    if (opt.replay) {
        // These flags, the scale and the range all have to be in place before play() starts the
        // session.
        player.setReplayFlag(1);
        player.setRateControlFlag(1);
        if (opt.scale != 0)
            player.setScale(opt.scale);
        if (opt.from > 0)
            player.setReplayRange(static_cast<long>(opt.from), static_cast<long>(opt.to));
    }
    // A remote-access address gets its data through a peer, which has to accept the player's
    // delivery before play() is called. Other addresses skip the attach.
    if (player.isP2PMode() && p2p_player_attach(opt.url, player.p2pDelivery()) != P2P_ATTACH_SUBMITTED) {
        fprintf(stderr, "vx-play: %s: no remote-access peer serves this address\n",
                url_for_log(opt.url, shown, sizeof(shown)));
        return 1;
    }
    if (!player.play()) {
        fprintf(stderr, "vx-play: %s: the session could not be started\n", url_for_log(opt.url, shown, sizeof(shown)));
        return 1;
    }
    clock.start();
    // Armed with -n as well, so a stream that does not reach the frame count still ends after the
    // time limit.
    QTimer::singleShot(opt.seconds * 1000, &app, &QCoreApplication::quit);
    if (opt.replay && opt.seek_after >= 0) {
        QTimer::singleShot(opt.seek_after * 1000, &app, [&] {
            // Started before the request goes out, so the printed time includes sending it and
            // waiting for the answer.
            seekClock.start();
            // If the seek is not sent, the state and the watch timer stay untouched and playing
            // goes on.
            if (!player.seekReplayRange(opt.seek_to, opt.to)) {
                fprintf(stderr, "vx-play: the seek to %s was not sent\n", utc_text(opt.seek_to).c_str());
                return;
            }
            await = Await::SeekAnswer;
            // Polls every 2 ms, which keeps the delay in noticing the answer small against the
            // time being measured.
            seekWatch.start(2);
        });
    }
    if (opt.replay && opt.pause_after >= 0) {
        QTimer::singleShot(opt.pause_after * 1000, &app, [&] {
            // One call serves both directions: true is taken as paused and, in the inner timer,
            // false as resumed.
            if (player.pause()) {
                printf("paused\n");
                fflush(stdout);
            }
            // Counted from the moment of the pause: "--pause 5,3" resumes at about second 8. The
            // overall time limit keeps running meanwhile.
            QTimer::singleShot(opt.pause_for * 1000, &app, [&] {
                if (!player.pause()) {
                    printf("resumed\n");
                    fflush(stdout);
                }
            });
        });
    }
    QTimer poll;
    if (opt.frames > 0) {
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            // Catches a count that is reached without a further picture arriving. It waits for one
            // presented picture, so that -o has something to write.
            if (static_cast<long long>(player.decodedFrames()) >= opt.frames && presented > 0)
                app.quit();
        });
        poll.start(20);
    }
    app.exec();

    // The state, counters and clock are read ahead of setClosing() and close(), so the summary
    // describes the running session and not a closed one.
    const bool recorded = player.isRecording();
    const bool record_failed = player.localRecordingFailed();
    double seconds = clock.elapsed() / 1000.0;
    long long decoded = static_cast<long long>(player.decodedFrames());
    double stream_rate = player.getFrameRate();
    if (player.isAudioOpen())
        printf("audio %d Hz %d ch, %s\n", player.getAudioSampleRate(), player.getAudioChannels(),
               player.isAudioPlaying() ? "played" : "no output device");
    const ZRCLOCK streamEnd = player.videoClock();
    const uint64_t streamEndFrames = player.decodedFrames();
    const int videoRate = player.getVideoClock();
    unsigned long long undecoded = player.undecodedUnits();
    unsigned long long refused = player.refusedPictures();
    player.setClosing();
    player.close();
    printf("decoded %lld frames in %.2f s: %.2f fps (stream says %.2f fps); presented %lld pictures",
           decoded, seconds, seconds > 0 ? decoded / seconds : 0.0, stream_rate, presented);
    if (!last.isNull())
        printf(", last %dx%d", last.width(), last.height());
    printf("\n");
    // A seek moves the stream's clock, so only a run without one has a stream time.
    if (streamMarked && videoRate > 0 && opt.seek_after < 0) {
        const double streamSeconds =
            static_cast<int32_t>(streamEnd.last_ts - streamMark.last_ts) / static_cast<double>(videoRate);
        const long long streamFrames = static_cast<long long>(streamEndFrames - streamMarkFrames);
        // A clock that stood still or ran backwards has no usable rate, so the line is left out.
        if (streamSeconds > 0)
            printf("stream time %.2f s, %lld frames: %.2f frames per stream second\n", streamSeconds, streamFrames,
                streamFrames / streamSeconds);
    }
    if (undecoded > 0 || refused > 0)
        printf("not decoded: %llu access units; not presented: %llu pictures of no usable or unsteady size\n",
               undecoded, refused);
    if (opt.png != nullptr) {
        // A picture that was asked for but cannot be delivered ends the run with 1 here, ahead of
        // the recording messages.
        if (last.isNull()) {
            fprintf(stderr, "vx-play: no picture was presented; %s not written\n", opt.png);
            return 1;
        }
        if (!last.save(QString::fromUtf8(opt.png), "PNG")) {
            fprintf(stderr, "vx-play: %s could not be written\n", opt.png);
            return 1;
        }
        printf("picture written to %s\n", opt.png);
    }
    if (opt.record != nullptr) {
        // A write failure overrides the exit status even when the stream itself ended normally.
        if (record_failed) {
            fprintf(stderr, "vx-play: the recording stopped on a write failure\n");
            exit_code = 1;
        } else if (recorded) {
            printf("recording finished in %s\n", g_record_folder.toLocal8Bit().constData());
        }
    }
    // A run without a single decoded frame is a failure, even if it ended by a plain stop or the
    // time limit.
    if (decoded == 0 && exit_code == 0)
        exit_code = 1;
    return exit_code;
}
