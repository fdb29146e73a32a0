// Qt's messages into the application's log (see qt_message_log.h).
#include "app/qt_message_log.h"

#include "base/sys_log.h"

#include <QByteArray>
#include <QString>

namespace {

void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The bytes live in a local variable because constData() points into them until the log call
    // is done.
    const QByteArray text = message.toUtf8();
    const char* category = context.category != nullptr ? context.category : "default";
    // The message is passed as an argument and not as the format, so a "%" inside it is printed as
    // it is.
    log_ios_print(qt_message_log_level(type), "[Qt %s] %s\r\n", category, text.constData());
}

} // namespace

int qt_message_log_level(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LL_DEBUG;
    case QtInfoMsg:
        return LL_INFO;
    case QtWarningMsg:
        return LL_WARN;
    case QtCriticalMsg:
        return LL_ERROR;
    case QtFatalMsg:
        return LL_FATAL;
    }
    // Reached only by a value outside the listed types, which is then logged as a warning.
    return LL_WARN;
}

void qt_message_log_install()
{
    // The handler returned here is not kept, so messages are not passed on to it.
    qInstallMessageHandler(logMessage);
}
