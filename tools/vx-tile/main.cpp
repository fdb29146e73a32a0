// vx-tile: shows one video tile playing a stream address, prints the tips, live
// states and badge the tile shows, and writes a grab of the tile as PNG. With
// --layout N it shows a video wall of the N-tile preset instead, the addresses on
// its first zones (--save-layout writes the wall's layout file at the end); with
// --layout-file FILE the wall of a layout file, its zones printed first; with
// --camera HOST:PORT --controls a camera channel's tile with its camera controls.
#include "app/app_settings.h"
#include "app/layout_file.h"
#include "app/layout_login.h"
#include "analytics/analytics_startup.h"
#include "base/url_util.h"
#include "media/media_startup.h"
#include "media/player/video_player.h"
#include "onvif/onvif_startup.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "tools/common/tool_pins.h"
#include "tools/vx-tile/tile_controls.h"
#include "tools/vx-tile/tile_counting.h"
#include "tools/vx-tile/tile_face_snapshot.h"
#include "tools/vx-tile/tile_record.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QSet>
#include <QTranslator>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns 2, which callers pass on as the exit code, so a bad command line can be told from a run
// that failed with 1.
int usage()
{
    fprintf(stderr, "usage: vx-tile URL [-u USER] [-p PASSWORD] [--mode N] [-o PICTURE.png] [-s SECONDS] [--hover 1]\n"
                    "               [--pin-folder DIR]\n"
                    "       vx-tile --layout N [URL...] [-u USER] [-p PASSWORD] [--mode N] [-o PICTURE.png] [-s SECONDS] [--hover 1]\n"
                    "               [--pin-folder DIR] [--save-layout FILE]\n"
                    "       vx-tile --layout-file FILE [-p PASSWORD] [-o PICTURE.png] [-s SECONDS] [--size WxH]\n"
                    "  --mode: 0 automatic, 1 RTSP, 2 RTSPS only, 3 RTSP over HTTPS only, 4 RTSP over HTTP\n"
                    "  shows the tile for SECONDS (default 8), or until it is live and has drawn a picture\n"
                    "  --hover 1: the picture shows the toolbar as the pointer over the (first) tile brings it\n"
                    "  --layout: a wall of the N-tile preset (1, 4, 6, 8, 9, 16, 25, 32, 64) with the\n"
                    "  addresses on its first zones, shown for SECONDS (0: until the window closes)\n"
                    "  --save-layout FILE: at the end, write the wall's layout file, user names but no\n"
                    "  password (exit 1 when it fails)\n"
                    "  --layout-file: prints one line per zone (left right top bottom url, no password) and\n"
                    "  shows the wall, or prints why the file is refused (exit 1); a layout file keeps no\n"
                    "  passwords: -p gives one to the zones that name a user\n"
                    "  --size WxH: the wall's size (default 1280x720)\n"
                    "  --decoded-log FILE: every 100 ms, appends \"decoded=N\" to FILE, the pictures the\n"
                    "       wall's players decoded so far (for measuring the cost per picture)\n"
                    "  --css FILE: draw with that style sheet (the console's VextoraClient.css)\n"
                    "  --zh DIR: the Chinese interface, onvifclient_zh.qm read from DIR\n"
                    "  --pin-folder: where certificate pins are kept (default: the client's data folder)\n"
                    "       vx-tile URL [-u USER] [-p PASSWORD] --record FOLDER [-s SECONDS]\n"
                    "  --record: once live, records locally into FOLDER for SECONDS, printing each record\n"
                    "  state and status, then the files written (exit 1 with the status when none was)\n"
                    "       vx-tile URL [-u USER] [-p PASSWORD] --media-info [-s SECONDS]\n"
                    "  --media-info: once live, prints the media information window's fields\n"
                    "       vx-tile URL [-u USER] [-p PASSWORD] --face-snapshot MODEL.json -o PNG [-s SECONDS]\n"
                    "  --face-snapshot: once live (within SECONDS, default 8), a face-masked snapshot with the\n"
                    "  face package MODEL.json, reviewed and saved to PNG; prints \"masked faces: N\" (exit 1\n"
                    "  with the box's text when nothing was saved)\n"
                    "       vx-tile URL [-u USER] [-p PASSWORD] --count line:X1,Y1,X2,Y2|zone:L,T,R,B\n"
                    "               (--contrast | --model MODEL.json [--class ID] [--fps N] [--mode line|zone|conveyor]\n"
                    "               [--limit N]) [-s SECONDS] [--csv FILE] [--export-every SECONDS] [-o PICTURE.png]\n"
                    "  --count: counts on the tile's picture across a line (fractions of the picture; IN crosses\n"
                    "  towards the tile's arrow, leftwards for a line drawn downwards) or in a zone, with the contrast\n"
                    "  preview (an empty first frame) or the model package (its class ID, at most N frames a\n"
                    "  second (1-30), an occupancy alert at N inside a zone). The video must come within\n"
                    "  SECONDS (default 20); counting then runs for SECONDS from its first analysed frame and\n"
                    "  prints \"overlay: TEXT\" at each change; --export-every writes FILE.1, FILE.2, ... while\n"
                    "  it runs; at the end the CSV goes to FILE and the tile's grab to PICTURE.png, each printed\n"
                    "  (\"csv: PATH\" or the box's text). Exit 1 when counting stopped by itself (with the\n"
                    "  overlay's text) or a file was not written\n"
                    "       vx-tile --camera HOST:PORT -u USER -p PASSWORD [--channel N] --controls\n"
                    "               [--press CONTROL:MS]... [--goto-preset NAME] [-o PICTURE.png] [-s SECONDS]\n"
                    "  --controls: reads the camera, plays channel N's main stream (default 1; live within\n"
                    "  SECONDS, default 20), opens its camera controls and prints \"ptz: <modes>\", \"zoom:\n"
                    "  yes|no\", \"presets: <names>\" and \"focus: <modes>|none\"; each --press holds a control\n"
                    "  (left, right, up, down, zoomin, zoomout, focus) for MS milliseconds and prints what the\n"
                    "  camera answered; --goto-preset goes to the preset of that name. Exit 1 when nothing\n"
                    "  opens or a command failed\n");
    return 2;
}

// Filled by parse() and then only read. Which run follows depends on the fields in this order:
// layoutFile, then layout above 0, then the single tile at url.
struct Options {
    int layout = 0; // tile count of the wall; 0 shows one tile
    QStringList wallUrls;
    QString layoutFile; // a layout file to show instead
    QString saveLayout; // where the wall's layout file goes at the end
    QString url;
    QString user;
    QString password;
    int mode = 0;
    QString png;
    int seconds = 8;
    bool hover = false;
    QSize wallSize{1280, 720};
    QString styleSheet; // the console's sheet to draw with; empty: Qt's own look
    QString qmFolder;   // a folder with onvifclient_zh.qm: the Chinese interface
    QByteArray pinFolder; // empty: the client's data folder
    QString recordFolder; // --record: record locally into it
    bool mediaInfo = false;
    QString faceModel; // --face-snapshot: the face package's model.json
    QString decodedLog; // --decoded-log: the wall's decoded pictures, appended every 100 ms
};

// The first argument picks the form of the run and sets i to where its options start; the rest is
// read as option and value pairs. On false the options may be half filled, so the caller must not
// use them.
bool parse(int argc, char** argv, Options* o)
{
    if (argc < 2)
        return false;
    int i = 2;
    if (!strcmp(argv[1], "--layout")) {
        if (argc < 3)
            return false;
        int side = 0;
        o->layout = atoi(argv[2]);
        // An empty preset means the wall has no arrangement for that count. The side is not needed
        // here; main asks for the preset again when it builds the layout.
        if (presetZones(o->layout, &side).isEmpty())
            return false;
        // Addresses run up to the first argument that starts with a dash, and i stays there for
        // the option loop. With "--layout 4 A B -u X" it stops at 5, the index of -u.
        for (i = 3; i < argc && argv[i][0] != '-'; ++i)
            o->wallUrls.append(QString::fromLocal8Bit(argv[i]));
        if (o->wallUrls.size() > o->layout)
            return false;
    } else if (!strcmp(argv[1], "--layout-file")) {
        if (argc < 3)
            return false;
        o->layoutFile = QString::fromLocal8Bit(argv[2]);
        i = 3;
    } else if (argv[1][0] == '-') {
        return false;
    } else {
        o->url = QString::fromLocal8Bit(argv[1]);
    }
    for (; i < argc; i += 2) {
        if (!strcmp(argv[i], "--media-info")) {
            o->mediaInfo = true;
            // The loop advances by two, so stepping back one makes this flag use up a single
            // argument.
            --i; // takes no value
            continue;
        }
        // The options from here on all need a value, so a name standing last is refused before
        // argv is read past its end.
        if (i + 1 >= argc)
            return false;
        // Options that also test for a non-empty value drop through to the final else when it is
        // empty, so the run ends in the usage text instead of going on as if the option had not
        // been given.
        const char* value = argv[i + 1];
        if (!strcmp(argv[i], "-u"))
            o->user = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "-p"))
            o->password = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--mode"))
            o->mode = atoi(value);
        else if (!strcmp(argv[i], "-o"))
            o->png = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "-s"))
            o->seconds = atoi(value);
        else if (!strcmp(argv[i], "--hover"))
            o->hover = atoi(value) != 0;
        else if (!strcmp(argv[i], "--size")) {
            int w = 0;
            int h = 0;
            // Both numbers must be read and lie within 64 to 8192: "1280x720" passes, while "1280"
            // yields one number and is refused.
            if (sscanf(value, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
                return false;
            o->wallSize = QSize(w, h);
        } else if (!strcmp(argv[i], "--css"))
            o->styleSheet = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--zh"))
            o->qmFolder = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--face-snapshot") && value[0] != '\0')
            o->faceModel = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--record") && value[0] != '\0')
            o->recordFolder = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--pin-folder") && value[0] != '\0')
            o->pinFolder = value;
        else if (!strcmp(argv[i], "--decoded-log") && value[0] != '\0')
            o->decodedLog = QString::fromLocal8Bit(value);
        else if (!strcmp(argv[i], "--save-layout") && o->layout > 0 && value[0] != '\0')
            o->saveLayout = QString::fromLocal8Bit(value);
        else
            return false;
    }
    // A face snapshot works on the single tile and has to have somewhere to save, so it needs -o
    // and excludes both kinds of wall.
    if (!o->faceModel.isEmpty() && (o->png.isEmpty() || o->layout > 0 || !o->layoutFile.isEmpty()))
        return false;
    // Zero seconds is accepted for a layout file, because runWall() then sets no time limit.
    if (!o->layoutFile.isEmpty())
        return o->seconds >= 0;
    // Zero seconds is left to the walls, which can stay open until closed. A single tile needs a
    // positive limit, since its wait for a picture would otherwise end at once.
    return o->mode >= 0 && o->mode <= 4 && (o->seconds > 0 || (o->layout > 0 && o->seconds == 0));
}

// An address as printed or shown: the password of its user information as "***".
QString maskedUrl(const QString& url)
{
    // The returned QString holds its own copy of the text, so it stays valid after the local
    // buffer is gone.
    char masked[1024];
    return QString::fromUtf8(url_for_log(url.toUtf8().constData(), masked, sizeof(masked)));
}

// Call it after the tiles have closed their videos and while the QApplication still exists. The
// rounds repeat because handling one batch of events or deletions can put new work on the pool or
// in the queue.
void drainPlayers()
{
    // Closed players are stopped on the pool and deleted back on this thread.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone when no event loop is running, as is the
        // case after exec() has returned, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The wall: prints each addressed tile's live states; exits 0 when every addressed
// tile is live with a picture by the end (or at once with no addresses).
int runWall(QApplication& app, const Options& o, Layout layout)
{
    int exitCode = 1;
    // Opened before the wall is built, so a path that cannot be written ends the run before any
    // stream is started. Results of an earlier run are truncated.
    QFile decodedLog(o.decodedLog);
    if (!o.decodedLog.isEmpty() && !decodedLog.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(o.decodedLog));
        return 1;
    }
    {
        // The wall lives in an inner scope so that it and its tiles are destroyed before
        // drainPlayers() waits for what they leave behind.
        WidgetManager wall;
        wall.setWindowTitle(QStringLiteral("vx-tile: %1 tiles").arg(layout.zones.size()));
        wall.resize(o.wallSize);
        QList<LayoutZone>& zones = layout.zones;
        // The signal names the tile by pointer, so its zone is found by comparing against the
        // wall's widgets. Zones are printed from 1: the widget at index 0 is zone 1.
        QObject::connect(&wall, &WidgetManager::liveDiagnosticChanged, &wall,
            [&](VideoWidget* tile, const QString&, bool, LiveDiagnostics::State state, LiveDiagnostics::Issue issue) {
                for (int i = 0; i < wall.getWidgetNums(); ++i) {
                    if (wall.getWidget(i) == tile)
                        printf("zone %d: state %d (issue %d)\n", i + 1, int(state), int(issue));
                }
                fflush(stdout);
            });
        // Applied after the connection above, so state changes set off by opening the addresses
        // are printed as well.
        wall.setLayout(layout.rows, layout.cols, zones, false);
        wall.show();

        // Relies on widget i showing zone i. Zones without an address are skipped, which is why an
        // empty wall counts as live. A live state alone is not enough: the tile must also hold a
        // picture.
        auto allLive = [&] {
            for (int i = 0; i < zones.size(); ++i) {
                if (zones.at(i).url.isEmpty())
                    continue;
                VideoWidget* tile = wall.getWidget(i);
                if (tile->diagnosis().state != LiveDiagnostics::StateLive || tile->surface()->frameImage().isNull())
                    return false;
            }
            return true;
        };
        // The pictures decoded by the wall's players (a player shown on several tiles
        // counts once), so a benchmark can divide the process's CPU by them.
        QTimer decodedTick;
        if (decodedLog.isOpen()) {
            QObject::connect(&decodedTick, &QTimer::timeout, &wall, [&] {
                // Collected afresh on each tick, since tiles can gain or lose their player while
                // the wall runs. Tiles without a player add nothing.
                QSet<CVideoPlayer*> players;
                for (int i = 0; i < wall.getWidgetNums(); ++i) {
                    if (CVideoPlayer* player = wall.getWidget(i)->player())
                        players.insert(player);
                }
                uint64_t decoded = 0;
                for (CVideoPlayer* player : players)
                    decoded += player->decodedFrames();
                decodedLog.write(QByteArray("decoded=") + QByteArray::number(qulonglong(decoded)) + '\n');
                // Flushed line by line so that another process can follow the count while the wall
                // is still running.
                decodedLog.flush();
            });
            decodedTick.start(100);
        }
        // With 0 seconds no timer is set, and exec() returns when the window is closed, which is
        // Qt's default for the last window.
        if (o.seconds > 0)
            QTimer::singleShot(o.seconds * 1000, &app, &QApplication::quit);
        app.exec();
        // Stopped here because the event processing for the toolbar further down could otherwise
        // fire it and append counts taken after the run.
        decodedTick.stop();
        // Judged once, at the end of the run: a tile that was live earlier but has dropped out
        // gives 1. The saving steps below can turn a 0 into 1 but do not turn a 1 back.
        exitCode = allLive() ? 0 : 1;
        printf("live: %s\n", exitCode == 0 ? "yes" : "no");
        if (!o.saveLayout.isEmpty()) {
            Layout saved;
            // Read back from the wall instead of reusing the layout passed in, so the file
            // describes the wall as it stands at the end.
            wall.getLayout(saved.rows, saved.cols, saved.zones);
            if (!LayoutFile::writeFile(o.saveLayout, saved)) {
                printf("%s\n", qPrintable(QCoreApplication::translate("OnvifClient", "Save layout file failed!")));
                exitCode = 1;
            } else {
                printf("saved %s\n", qPrintable(o.saveLayout));
            }
        }
        // Needs an address from the command line, so a wall from a layout file is grabbed without
        // the toolbar. The events are processed so the toolbar is in place before the grab.
        if (o.hover && !o.wallUrls.isEmpty()) {
            wall.getWidget(0)->showFloatWidget(true);
            QCoreApplication::processEvents();
        }
        if (!o.png.isEmpty()) {
            if (!wall.grab().save(o.png, "PNG")) {
                fprintf(stderr, "cannot write %s\n", qPrintable(o.png));
                exitCode = 1;
            } else {
                printf("wrote %s\n", qPrintable(o.png));
            }
        }
    }
    drainPlayers();
    return exitCode;
}

// The console's sheet and language, when asked for.
bool loadLook(QApplication& app, const Options& o)
{
    // Needs the QApplication to exist and should run before widgets are created, so that they are
    // built with the sheet and the language already in force. A false return ends the program with
    // 1.
    if (!o.styleSheet.isEmpty()) {
        QFile sheet(o.styleSheet);
        if (!sheet.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "cannot read %s\n", qPrintable(o.styleSheet));
            return false;
        }
        app.setStyleSheet(QString::fromLatin1(sheet.readAll()));
    }
    if (!o.qmFolder.isEmpty()) {
        // Static because installTranslator() keeps only a pointer: the translators must outlive
        // this function and serve the whole run.
        static QTranslator translator;
        static QTranslator qtTranslator;
        if (!translator.load(QDir(o.qmFolder).filePath(QStringLiteral("onvifclient_zh.qm")))) {
            fprintf(stderr, "cannot load onvifclient_zh.qm from %s\n", qPrintable(o.qmFolder));
            return false;
        }
        QCoreApplication::installTranslator(&translator);
        // Qt's own translation is optional. When it is not found, the run goes on and only the
        // texts that come from Qt stay untranslated.
        if (qtTranslator.load(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(
                QStringLiteral("qtbase_zh_CN.qm"))))
            QCoreApplication::installTranslator(&qtTranslator);
    }
    return true;
}

// vx-tile --camera HOST:PORT ... --controls.
int runCameraControls(int argc, char** argv)
{
    // This form has its own options and parser. They are read before the QApplication is created,
    // so a wrong command line ends with the usage text and no window system.
    TileControlsOptions o;
    QByteArray pinFolder;
    if (!parseTileControls(argc, argv, &o, &pinFolder))
        return usage();
    // Without a display Qt draws to memory through its offscreen platform. It must be set before
    // the QApplication is constructed, which picks the platform; the final 0 keeps a value the
    // user has already set.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("vx-tile"));
    media_startup();
    // The camera run is the one here that starts the protocol kit, because it reads the camera
    // itself instead of only playing an address.
    if (!onvif_startup()) {
        fprintf(stderr, "vx-tile: the protocol kit did not start\n");
        return 1;
    }
    tool_use_pin_folder(pinFolder.constData());
    return runTileControls(app, o);
}

// vx-tile URL --count ...
int runCounting(int argc, char** argv)
{
    TileCountingOptions o;
    QString error;
    // The parser gives a reason, which is printed ahead of the usage text.
    if (!parseTileCounting(argc, argv, &o, &error)) {
        fprintf(stderr, "vx-tile: %s\n", qPrintable(error));
        return usage();
    }
    // Chosen before the QApplication exists, as in the camera run; a platform set by the user is
    // kept.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("vx-tile"));
    media_startup();
    VextoraAnalytics::analyticsStartup();
    tool_use_pin_folder(nullptr);
    // Sets the saved mode back to automatic, so that a --mode given to an earlier run of this tool
    // does not carry over. In a counting run, --mode means the kind of counting instead.
    saveLiveTransportMode(LiveTransportAutomatic);
    int code = 1;
    {
        // The inner scope ends the tile's life before drainPlayers(). Within it the order is:
        // close the video, shut the analytics pools down, then destroy the tile.
        VideoWidget tile;
        tile.resize(642, 362);
        tile.setWindowTitle(maskedUrl(o.url));
        tile.show();
        const QUrl url(o.url);
        OnvifLiveStream stream;
        stream.uri = o.url;
        // Port 554, the standard RTSP port, is used when the address names none. The full address
        // goes to the tile; only the window title is masked.
        tile.setMediaInfo({.address = o.url, .account = o.user, .password = o.password, .host = url.host(),
            .port = url.port(554), .stream = stream});
        code = runTileCounting(tile, o);
        tile.closeVideo();
        // Frame jobs still running end before the tile goes.
        AnalyticsPools::shutdown();
    }
    drainPlayers();
    return code;
}

} // namespace

// The camera and counting forms are tested first because they have parsers of their own; parse()
// would refuse "--camera" as an address starting with a dash. The remaining forms share Options
// and part ways after the common start-up.
int main(int argc, char** argv)
{
    if (argc > 1 && !strcmp(argv[1], "--camera"))
        return runCameraControls(argc, argv);
    if (isTileCountingRun(argc, argv))
        return runCounting(argc, argv);
    Options o;
    if (!parse(argc, argv, &o))
        return usage();
    // Comes after parsing and before the QApplication, which reads the platform name when it is
    // constructed.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Settings of its own: the transport mode given here never changes the client's.
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    // Set before anything below saves or reads settings, since Qt finds the default settings store
    // by these two names.
    QCoreApplication::setApplicationName(QStringLiteral("vx-tile"));
    media_startup();
    if (!loadLook(app, o))
        return 1;
    tool_use_pin_folder(o.pinFolder.constData());
    // Saved before a tile or wall is given an address, so the mode is in place when the streams
    // are opened. parse() leaves it at 0, automatic, when --mode is not given.
    saveLiveTransportMode(static_cast<LiveTransportMode>(o.mode));
    if (!o.layoutFile.isEmpty()) {
        // The window's own reader: refused whole, or zones inside the grid.
        LayoutFile::ReadResult read = LayoutFile::readFile(o.layoutFile);
        // A file without zones is let through so that its grid line is still printed; it then ends
        // below with 0 and no wall.
        if (read.status != LayoutFile::ReadStatus::Ok && read.status != LayoutFile::ReadStatus::NoZones) {
            printf("%s\n", qPrintable(LayoutFile::statusText(read.status)));
            return 1;
        }
        printf("grid: %d x %d, %d zone(s)\n", read.layout.rows, read.layout.cols, int(read.layout.zones.size()));
        for (const LayoutZone& zone : read.layout.zones)
            printf("%d %d %d %d %s\n", zone.left, zone.right, zone.top, zone.bottom, qPrintable(maskedUrl(zone.url)));
        // Flushed so that a reader on a pipe gets the zone list before the wall starts to run.
        fflush(stdout);
        if (read.layout.zones.isEmpty())
            return 0;
        clearLegacyStreamAssignments(read.layout);
        for (LayoutZone& zone : read.layout.zones) {
            // One password serves the zones that lack theirs; the others are left as they were
            // read.
            if (LayoutLogin::lacksPassword(zone))
                zone.pass = o.password;
        }
        return runWall(app, o, read.layout);
    }
    if (o.layout > 0) {
        Layout layout;
        int side = 0;
        layout.zones = presetZones(o.layout, &side);
        // The presets use a square grid, so the one side gives both rows and columns.
        layout.rows = layout.cols = side;
        for (int i = 0; i < o.wallUrls.size(); ++i) {
            const QUrl url(o.wallUrls.at(i));
            // The index stays inside the preset because parse() refused more addresses than tiles.
            // The login from the command line goes to each addressed zone; the zones after them
            // keep no address and stay empty.
            layout.zones[i].url = o.wallUrls.at(i);
            layout.zones[i].acct = o.user;
            layout.zones[i].pass = o.password;
            layout.zones[i].ip = url.host();
            layout.zones[i].port = url.port(554);
        }
        return runWall(app, o, layout);
    }

    VideoWidget tile;
    tile.resize(642, 362);
    tile.setWindowTitle(maskedUrl(o.url));
    tile.show();

    QString lastTip;
    // Called both on each paint and from the poll timer, so it prints only when the text differs
    // from the last one. The last tip starts out empty: a tile that has shown none prints nothing,
    // and "(none)" appears once a shown tip is cleared.
    auto printTip = [&] {
        const QString tip = tile.surface()->tips();
        if (tip != lastTip) {
            printf("tip: %s\n", qPrintable(tip.isEmpty() ? QStringLiteral("(none)") : tip));
            lastTip = tip;
        }
    };
    // Both connections are made before the tile gets its address, so the first states and tips are
    // not missed.
    QObject::connect(&tile, &VideoWidget::liveDiagnosticChanged, &tile,
        [&](const QString&, bool, LiveDiagnostics::State state, LiveDiagnostics::Issue issue) {
            printf("state %d (issue %d)\n", int(state), int(issue));
            fflush(stdout);
        });
    QObject::connect(tile.surface(), &VideoSubWidget::videoSurfacePainted, &tile, printTip);

    const QUrl url(o.url);
    OnvifLiveStream stream;
    stream.uri = o.url;
    tile.setMediaInfo({.address = o.url, .account = o.user, .password = o.password, .host = url.host(),
        .port = url.port(554), .stream = stream});
    // Candidates keep the login of the address: the password is masked.
    for (const QString& candidate : tile.stream().candidates())
        printf("candidate: %s\n", qPrintable(maskedUrl(candidate)));
    // Tested before recording and media information, so it wins when they are combined. The helper
    // runs the wait itself, and -s is its limit.
    if (!o.faceModel.isEmpty()) {
        const int code = runTileFaceSnapshot(app, tile, o.faceModel, o.png, o.seconds);
        tile.closeVideo();
        drainPlayers();
        return code;
    }
    if (!o.recordFolder.isEmpty() || o.mediaInfo) {
        // Media information wins when both are asked for, and nothing is recorded then. The video
        // is closed and the players are drained before returning, while the application object is
        // still there.
        const int code = o.mediaInfo ? runTileMediaInfo(app, tile, o.seconds)
                                     : runTileRecord(app, tile, o.recordFolder, o.seconds);
        tile.closeVideo();
        drainPlayers();
        return code;
    }

    // Stays 1 unless the poll below sees a live picture, so running out of time or closing the
    // window early counts as failure.
    int exitCode = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &tile, [&] {
        printTip();
        // The state can turn live before the first picture is drawn, so both are required.
        // Quitting here makes -s an upper limit: with -s 8 and a picture after 2 seconds, the run
        // ends after about 2.
        if (tile.diagnosis().state == LiveDiagnostics::StateLive && !tile.surface()->frameImage().isNull()) {
            exitCode = 0;
            app.quit();
        }
    });
    poll.start(100);
    // If this fires first, the exit code is still 1, but the lines below are printed all the same
    // and show how far the tile got.
    QTimer::singleShot(o.seconds * 1000, &app, &QApplication::quit);
    app.exec();

    printf("live: %s; transport: %s\n", exitCode == 0 ? "yes" : "no", qPrintable(tile.diagnosticTransportText()));
    // Taken after the loop, independently of the exit code: a tile that holds a picture without
    // being live still has its size printed.
    const QImage picture = tile.surface()->frameImage();
    if (picture.isNull())
        printf("picture: none\n");
    else
        printf("picture: %dx%d\n", picture.width(), picture.height());
    // Looked up by object name among the surface's children; without such a badge no line is
    // printed. Its accessible name supplies the text.
    if (auto* badge = tile.surface()->findChild<QWidget*>(QStringLiteral("videoEncryptionBadge")))
        printf("badge: %s\n", qPrintable(badge->accessibleName()));
    // Done last before the grab, with the events processed, so the picture includes the toolbar.
    if (o.hover) {
        tile.showFloatWidget(true);
        QCoreApplication::processEvents();
    }
    if (!o.png.isEmpty()) {
        if (!tile.grab().save(o.png, "PNG")) {
            fprintf(stderr, "cannot write %s\n", qPrintable(o.png));
            return 1;
        }
        printf("wrote %s\n", qPrintable(o.png));
    }
    // Closing comes first because it hands the player over to be stopped on the pool; draining
    // then waits for that and deletes it while the application still exists.
    tile.closeVideo();
    drainPlayers();
    return exitCode;
}
