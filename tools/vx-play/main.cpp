// vx-play: plays a stream address through the RTSP player for a number of
// seconds or decoded frames, prints the event codes and the frame rate, and
// writes the last presented picture as PNG; with --record it also records the
// stream into AVI files in a folder.
#include "base/url_util.h"
#include "media/media_startup.h"
#include "media/player/p2p_player_bridge.h"
#include "media/player/recording_env.h"
#include "media/player/rtsp_player.h"
#include "tools/common/tool_pins.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* event_name(int code)
{
    static const char* const names[] = {"stopped",   "connecting", "connect failed", "playing",
                                        "no signal", "data resumed", "authentication failed",
                                        "no data",   "SRTP negotiation failed", "rejected",
                                        "certificate changed since it was first trusted"};
    return code >= 0 && code <= 10 ? names[code] : "unknown";
}

// Events after which the stream will not play (on).
bool is_final(int code)
{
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
                    "  --pin-folder: where certificate pins are kept (default: the client's data folder)\n");
    return 2;
}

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
};

// The folder of --record, for the recorder's settings hook.
QString g_record_folder;
QString record_folder() { return g_record_folder; }

bool parse(int argc, char** argv, Options* o)
{
    if (argc < 2 || argv[1][0] == '-')
        return false;
    o->url = argv[1];
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return false;
        const char* opt = argv[i];
        const char* val = argv[i + 1];
        if (strcmp(opt, "-u") == 0) {
            o->user = val;
        } else if (strcmp(opt, "-p") == 0) {
            o->password = val;
        } else if (strcmp(opt, "-t") == 0) {
            if (strcmp(val, "udp") != 0 && strcmp(val, "tcp") != 0)
                return false;
            o->udp = strcmp(val, "udp") == 0;
        } else if (strcmp(opt, "-s") == 0) {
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
            o->pin_folder = val;
        } else if (strcmp(opt, "-w") == 0) {
            if (sscanf(val, "%dx%d", &o->width, &o->height) != 2 || o->width < 1 || o->height < 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, &opt))
        return usage();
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
        g_record_folder = QDir(QString::fromLocal8Bit(opt.record)).absolutePath();
        if (!QDir().mkpath(g_record_folder)) {
            fprintf(stderr, "vx-play: %s: the folder cannot be created\n", opt.record);
            return 1;
        }
        RecordingEnv env = recording_env();
        env.recordPath = record_folder;
        recording_env_register(env);
    }

    QImage last;
    long long presented = 0;
    int exit_code = 0;
    QElapsedTimer clock;
    QObject::connect(&player, &CVideoPlayer::notify, &app, [&](int code) {
        printf("event %d %s\n", code, event_name(code));
        fflush(stdout);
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
            exit_code = code == PLAYER_EVE_STOPPED ? 0 : 1;
            app.quit();
        }
    });
    QObject::connect(&player, &CVideoPlayer::macVideoFrameAvailable, &app, [&] {
        QImage image = player.presentation().take();
        if (!image.isNull()) {
            last = image;
            presented++;
        }
    });

    char shown[400]; // the address as printed: its password masked
    if (!player.open(QString::fromUtf8(opt.url), 0)) {
        fprintf(stderr, "vx-play: %s: not a playable address\n", url_for_log(opt.url, shown, sizeof(shown)));
        return 1;
    }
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
    QTimer::singleShot(opt.seconds * 1000, &app, &QCoreApplication::quit);
    QTimer poll;
    if (opt.frames > 0) {
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (static_cast<long long>(player.decodedFrames()) >= opt.frames && presented > 0)
                app.quit();
        });
        poll.start(20);
    }
    app.exec();

    const bool recorded = player.isRecording();
    const bool record_failed = player.localRecordingFailed();
    double seconds = clock.elapsed() / 1000.0;
    long long decoded = static_cast<long long>(player.decodedFrames());
    double stream_rate = player.getFrameRate();
    if (player.isAudioOpen())
        printf("audio %d Hz %d ch, %s\n", player.getAudioSampleRate(), player.getAudioChannels(),
               player.isAudioPlaying() ? "played" : "no output device");
    unsigned long long undecoded = player.undecodedUnits();
    unsigned long long refused = player.refusedPictures();
    player.setClosing();
    player.close();
    printf("decoded %lld frames in %.2f s: %.2f fps (stream says %.2f fps); presented %lld pictures",
           decoded, seconds, seconds > 0 ? decoded / seconds : 0.0, stream_rate, presented);
    if (!last.isNull())
        printf(", last %dx%d", last.width(), last.height());
    printf("\n");
    if (undecoded > 0 || refused > 0)
        printf("not decoded: %llu access units; not presented: %llu pictures of no usable or unsteady size\n",
               undecoded, refused);
    if (opt.png != nullptr) {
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
        if (record_failed) {
            fprintf(stderr, "vx-play: the recording stopped on a write failure\n");
            exit_code = 1;
        } else if (recorded) {
            printf("recording finished in %s\n", g_record_folder.toLocal8Bit().constData());
        }
    }
    if (decoded == 0 && exit_code == 0)
        exit_code = 1;
    return exit_code;
}
