// Test isolation for the application layers, and the test executables' start-up:
// an offscreen application object and the media layer's pools.
#include "tests/app/app_test_env.h"

#include "app/app_state.h"
#include "base/sys_log.h"
#include "media/media_startup.h"
#include "ui/archive/media_backend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThreadPool>

#include <cstdlib>
#include <sys/stat.h>

int vx_test_layer_startup()
{
    // Screenshot runs under a real X server name their platform (xcb) here.
    const char* platform = getenv("VX_TEST_QPA_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen", 1);
    // Sound goes to SDL's dummy driver, as in the player tests: the real driver's ALSA
    // hot-plug thread reads the environment, which the tests' private homes change
    // while it runs. Set here, before any thread exists.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static char runtime[] = "/tmp/vx-app-tests-XXXXXX";
    if (mkdtemp(runtime) != nullptr)
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    static int argc = 1;
    static char name[] = "vx_app_tests";
    static char* argv[] = {name, nullptr};
    selectArchiveMediaBackend();
    new QApplication(argc, argv);
    return media_startup();
}

// As the application's main does at exit: a tile's player still closing on a
// pool thread finishes and is deleted, then the application object goes, all
// before the libraries clean up behind main.
void vx_test_layer_shutdown()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete QCoreApplication::instance();
}

namespace vxtest {

AppTestEnv::AppTestEnv() : secrets(std::make_shared<MemorySecretStore>())
{
    const std::string home = dir_.path();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    const std::string runtime = home + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, root() + QStringLiteral("/config"));
        QSettings::setPath(format, QSettings::SystemScope, root() + QStringLiteral("/system"));
    }
    setApplicationFolder(binFolder());
    PasswordVault::setBackend(secrets);
    log_set_level(LL_TRACE);
    log_init((home + "/test.log").c_str());
}

AppTestEnv::~AppTestEnv()
{
    log_close();
    PasswordVault::setBackend(std::make_shared<MemorySecretStore>());
    setApplicationFolder(QString());
    QSettings().clear();
}

QString AppTestEnv::folder(const QString& name) const
{
    const QString path = root() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QString AppTestEnv::settingsFile() const
{
    return QSettings().fileName();
}

QStringList AppTestEnv::logLines() const
{
    QFile file(QDir(root()).filePath(QStringLiteral("test.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vxtest

// Fontconfig keeps a few allocations of its configuration for the life of the
// process (text drawn offscreen loads it); Qt Multimedia's FFmpeg plugin leaves the
// options dictionary of each decoder it opens (libavutil's own allocations: the fast
// unwinder stops inside libavutil, so the plugin's frame is not seen). They are the
// libraries', not ours; the media layer's tests keep checking FFmpeg use for leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libavutil.so\n";
}
