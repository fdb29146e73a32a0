// The benchmarks' offscreen application in a throw-away home, and the main window
// they drive.
#include "bench/bench_app_env.h"

#include "media/media_startup.h"
#include "onvif/onvif_startup.h"
#include "ui/main/onvifclient.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <cstdio>

BenchAppEnv::BenchAppEnv(int& argc, char** argv, const char* name, Kit kit)
{
    // A platform the caller chose is kept, to watch a run on a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, home_.path().toUtf8());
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
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}
