// Message boxes through the replaceable prompt seam.
#include "ui/main/prompt.h"

#include <QDesktopServices>
#include <QFile>
#include <QMutex>

namespace {

// Guards both handlers below. It is held while a handler is set or copied, not while one runs.
QMutex g_handlerMutex;
Prompt::Handler g_handler;
Prompt::UrlHandler g_urlHandler;

void appendLine(const QString& path, const QString& line)
{
    QFile file(path);
    // Append keeps the lines of earlier prompts. When the file cannot be opened the line is
    // dropped and the prompt is still answered.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}

// One line per prompt: "message", the icon number, the title and the text, tab
// separated, with line breaks and tabs in the texts written as spaces.
void logPrompt(const QString& path, const PromptRequest& request)
{
    auto flat = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    };
    // Title and text go in through one arg() call, which fills both places in a single pass: a
    // title holding "%3" stays as it is instead of taking in the text.
    appendLine(path, QStringLiteral("message\t%1\t%2\t%3\n")
                         .arg(static_cast<int>(request.icon))
                         .arg(flat(request.title), flat(request.text)));
}

} // namespace

namespace Prompt {

void setHandler(Handler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_handler = std::move(handler);
}

QMessageBox::StandardButton message(QWidget* parent, const PromptRequest& request)
{
    // The handler is copied under the lock and called after it is released. The mutex is not
    // recursive, so a handler that itself called setHandler() or message() would otherwise
    // deadlock.
    Handler handler;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(request);
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        logPrompt(logPath, request);
        return request.defaultButton;
    }

    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    box.setDefaultButton(request.defaultButton);
    if (request.minimumWidth > 0)
        box.setMinimumWidth(request.minimumWidth);
    // The box holds standard buttons alone, so exec() returns one of their values and the cast is
    // exact.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setUrlHandler(UrlHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_urlHandler = std::move(handler);
}

bool openUrl(const QUrl& url)
{
    // Copied first and called unlocked, for the same reason as in message().
    UrlHandler handler;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_urlHandler;
    }
    if (handler)
        return handler(url);
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("url\t%1\n").arg(url.toString()));
        return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace Prompt
