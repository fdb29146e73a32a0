// The benchmarks' offscreen application in a throw-away home, and the main window
// they drive.
#include "bench/bench_app_env.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "media/media_startup.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/onvif_startup.h"
#include "ui/main/onvifclient.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <cstdio>
#include <cstring>

BenchAppEnv::BenchAppEnv(int& argc, char** argv, const char* name, Kit kit)
{
    // A platform the caller chose is kept, to watch a run on a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, home_.path().toUtf8());
    // The application object is created even when a later step fails, so the caller has to ask
    // ok() before going on: each early return below leaves ok_ false.
    app_ = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QString::fromUtf8(name));
    if (!home_.isValid()) {
        std::fprintf(stderr, "%s: no temporary folder for the settings\n", name);
        return;
    }
    if (!media_startup()) {
        std::fprintf(stderr, "%s: the media layer did not start\n", name);
        return;
    }
    if (kit == MediaAndOnvif && !onvif_startup()) {
        std::fprintf(stderr, "%s: the ONVIF layer did not start\n", name);
        return;
    }
    ok_ = true;
}

bool benchWaitFor(const std::function<bool()>& done, int ms)
{
    // done() is tested before the clock, so a condition that already holds gives true even with ms
    // at 0. Each pass handles events for at most 5 ms, which keeps the time limit checked while
    // events keep coming.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::unique_ptr<OnvifClient> benchMainWindow()
{
    // The options belong to the class and are set before the window is constructed, so its
    // constructor already finds them.
    OnvifClient::options().discovery = false;
    OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
    OnvifClient::options().eventPort = 0;
    auto window = std::make_unique<OnvifClient>();
    window->resize(1280, 800);
    window->show();
    return window;
}

void benchDrainPlayers()
{
    // Deferred deletes are sent explicitly because processEvents() alone may leave them queued.
    // One pass can start new pool work or queue further deletes, hence the repeats.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

ONVIF_DEVICE_EX* benchAddSimCamera(int port, bool read)
{
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&record);
    if (device == nullptr)
        return nullptr;
    // From here on the code works on the store's own entry, not on the local record. Address,
    // login and timeout must be set before the read below.
    onvif_initDevice(&device->onvif_device, "127.0.0.1", port, 0);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    onvif_SetReqTimeout(&device->onvif_device, 5000);
    if (!read)
        return device;
    if (!run_device_read(&device->onvif_device, MediaChoice::Media1).ok)
        return nullptr;
    // Reached only after a successful read; without read the device is returned before its state
    // is set and its channels are synced.
    device->state = 1;
    g_pDevData->deviceModel->syncVideoChannels(device);
    return device;
}
