// Vextora Client: brings the process up in order (application names, data folder,
// single-instance lock, first-run archive mark, style sheet, certificate pins,
// media and network libraries, message pools, device store) and runs the main
// window.
#include "analytics/analytics_startup.h"
#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/device_persistence.h"
#include "app/qt_message_log.h"
#include "app/saved_device_list_check.h"
#include "archive/local_recording_recovery.h"
#include "archive/local_recording_roots.h"
#include "archive/recording_env_archive.h"
#include "app/device_data.h"
#include "base/kit_startup.h"
#include "base/sys_log.h"
#include "media/decode/av_log_route.h"
#include "media/media_startup.h"
#include "media/player/recording_env.h"
#include "media/srtp/srtp_suite.h"
#include "onvif/onvif_startup.h"
#include "p2p/control/p2p_devlist.h"
#include "p2p/control/p2p_soap.h"
#include "ui/main/app_startup.h"
#include "ui/main/onvifclient.h"
#include "ui/remote/p2p_connect.h"

#include "ui/archive/media_backend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLockFile>

#include <memory>

// The player's recorder reaches the recording settings and the local archive
// through its registration hook: the typed settings accessors and the archive's
// storage and catalogue functions.
static void registerRecorderEnvironment()
{
    RecordingEnv env = recording_env();
    env.recordPath = [] { return getRecordPath(); };
    env.recordSizeKb = [] { return getRecordSize(); };
    env.recordTimeSeconds = [] { return getRecordTime(); };
    env.tempFile = [](const QString& prefix, const QString& suffix) { return getTempFile(prefix, suffix); };
    recording_env_register(env);
    archive_register_recording_env();
}

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    selectArchiveMediaBackend();
    auto app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    QCoreApplication::setApplicationVersion(QStringLiteral("14.3.0"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vextora Client \u00B7 v14.3.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/Resources/client-icon.png")));

    QCommandLineParser parser;
    const QCommandLineOption eventAddress(QStringLiteral("event-address"),
        QStringLiteral("Address the event receiver listens on (default: the default interface)."),
        QStringLiteral("address"));
    const QCommandLineOption eventPort(QStringLiteral("event-port"),
        QStringLiteral("Port the event receiver listens on (default: 30100)."), QStringLiteral("port"));
    parser.addOptions({eventAddress, eventPort});
    parser.addHelpOption();
    parser.process(*app);
    if (parser.isSet(eventAddress))
        OnvifClient::options().eventAddress = parser.value(eventAddress);
    if (parser.isSet(eventPort))
        OnvifClient::options().eventPort = parser.value(eventPort).toInt();

    AppState::InitPaths();
    // Library messages (FFmpeg's decoders, Qt and its plug-ins) go to the log at
    // their level; the terminal keeps what the operator or the script prints.
    av_log_route_install();
    qt_message_log_install();

    auto lock = std::make_unique<QLockFile>(instanceLockPath());
    if (!lock->tryLock(100)) {
        showAlreadyRunning();
        lock.reset();
        app.reset();
        return 1;
    }

    // Before the first write of the run could lose a damaged device list.
    checkSavedDeviceList();
    prepareFirstRunArchive();
    setAppStyleSheet(*app);
    useApplicationTlsPins();

    // Network layer, SIGPIPE ignored and the three message pools (the RTSP pool in
    // its place), then the camera-clock re-read of the ONVIF layer.
    media_startup();
    onvif_startup();
    // The tiles' analytics: OpenCV on one thread per inference, no OpenCL, no log of its own.
    VextoraAnalytics::analyticsStartup();
    // Remote cameras: their SOAP requests go over an agent's control channel, and the
    // device store reads the agents' merged list.
    p2p_install_remote_access();
    // SDL starts its audio (and its device watch thread) when audio is first used.
    if (!srtp_library_init())
        log_ios_print(LL_ERROR, "libsrtp init failed\r\n");
    registerRecorderEnvironment();
    // Segments a crash left closed but unpublished become finished recordings.
    for (const QString& root : LocalRecordingStorage::recordingRootsForPlayback())
        LocalRecordingStorage::publishClosedSegments(root);

    g_pDevData = new DeviceData(nullptr);
    // Each device list an agent sends is copied into the store.
    p2p_set_device_list_listener([] { g_pDevData->syncP2PDevices(); });
    quitOnTerminationSignals();

    int result = 0;
    {
        OnvifClient window(nullptr,
            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                Qt::WindowCloseButtonHint);
        window.show();
        result = QApplication::exec();
    }
    // The agents end on their own threads; the exit waits for them at most 2 s.
    stopP2PConnectAgents();
    p2p_set_device_list_listener(nullptr);
    lock.reset();
    app.reset();
    return result;
}
