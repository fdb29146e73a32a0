// Start-up steps: single-instance box, first-run archive mark, style sheet, pin
// folder, signals.
#include "ui/main/app_startup.h"

#include "app/app_state.h"
#include "archive/local_recording_storage.h"
#include "base/tls_client.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries a signal from the handler to the event loop: read end first, then write end. A read end
// of -1 means that quitOnTerminationSignals has not set it up.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed, so it just writes one byte with the
// async-signal-safe write. If a full pipe refuses the byte, the unread ones still wake the
// notifier.
void onTerminationSignal(int)
{
    const char byte = 1;
    const ssize_t written = write(g_signalPipe[1], &byte, 1);
    (void)written;
}

} // namespace

void showAlreadyRunning()
{
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.text = QApplication::translate("main",
        "<b>Information:</b><br>The Vextora Client application is already running.<br><br>"
        "Please close the existing instance before starting a new one.");
    request.minimumWidth = 420;
    Prompt::message(nullptr, request);
}

void prepareFirstRunArchive()
{
    // The default constructor finds the store by the organization and application names, so those
    // must be set before this runs.
    QSettings settings;
    const QFileInfo folder(LocalRecordingStorage::defaultRecordingFolder());
    const bool present = folder.exists() || folder.isSymLink();
    LocalRecordingStorage::prepareFifoSetup(settings, present);
}

void setAppStyleSheet(QApplication& app)
{
    QFile file(QDir(applicationFolder()).filePath(QStringLiteral("VextoraClient.css")));
    QByteArray text;
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    app.setStyleSheet(QString::fromLatin1(text));
}

QString useApplicationTlsPins()
{
    const QString folder = appDataRootQt();
    tls_set_pin_folder(QFile::encodeName(folder).constData());
    return folder;
}

void quitOnTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return;
    // Created before the handlers are installed, since the handler writes to it; on failure the
    // signals keep their present action.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[16];
        // Reads until the non-blocking pipe is empty, so signals that arrived together lead to one
        // shutdown and old bytes do not fire the notifier again.
        while (read(g_signalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        // A full-screen tile hides the window it came from, and only shown windows
        // are closed: put it back first, so the window's close handler runs too.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* tile = qobject_cast<VideoWidget*>(top);
            if (tile != nullptr && tile->input().fullScreen)
                tile->resumeWidget();
        }
        // Windows close first, so that their close handlers run.
        QApplication::closeAllWindows();
        // Asked for separately, since closing the windows need not end the loop, for instance with
        // quitOnLastWindowClosed off.
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
