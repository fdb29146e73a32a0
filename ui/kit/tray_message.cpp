// Tray balloon messages through the replaceable seam.
#include "ui/kit/tray_message.h"

#include <QFile>
#include <QMutex>

namespace {

// Guards both handlers below, and is held just to store or copy one, not while one runs.
QMutex g_trayMutex;
TrayMessage::Handler g_trayHandler;
TrayMessage::AvailabilityHandler g_availabilityHandler;

// Tabs separate the log's fields and a newline ends its record, so each becomes a space: "a\tb" is
// logged as "a b".
QString flat(QString text)
{
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

} // namespace

namespace TrayMessage {

void setHandler(Handler handler)
{
    QMutexLocker lock(&g_trayMutex);
    g_trayHandler = std::move(handler);
}

// Logged as "tray", the icon number, the duration, the title and the text.
void show(QSystemTrayIcon* tray, const TrayMessageRequest& request)
{
    // The copy is called after the lock is released, so a handler may itself call setHandler()
    // without deadlocking on the non-recursive mutex.
    Handler handler;
    {
        QMutexLocker lock(&g_trayMutex);
        handler = g_trayHandler;
    }
    if (handler) {
        handler(request);
        return;
    }
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    // Logging does not replace the tray: the message is still shown afterwards, even when the log
    // cannot be opened. Title and text share one arg() call, so a "%4" inside the title stays
    // literal.
    if (!logPath.isEmpty()) {
        QFile file(logPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(QStringLiteral("tray\t%1\t%2\t%3\t%4\n")
                           .arg(static_cast<int>(request.icon))
                           .arg(request.durationMs)
                           .arg(flat(request.title), flat(request.text))
                           .toUtf8());
    }
    if (tray != nullptr && tray->isVisible())
        tray->showMessage(request.title, request.text, request.icon, request.durationMs);
}

void setAvailabilityHandler(AvailabilityHandler handler)
{
    QMutexLocker lock(&g_trayMutex);
    g_availabilityHandler = std::move(handler);
}

bool available()
{
    AvailabilityHandler handler;
    {
        QMutexLocker lock(&g_trayMutex);
        handler = g_availabilityHandler;
    }
    return handler ? handler() : QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace TrayMessage
