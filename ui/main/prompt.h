// The one seam every modal prompt of the application goes through, so that tests
// never block in exec() and never start a browser. Tests in the same process
// install a handler; a child process started with VX_PROMPT_LOG=<file> writes each
// prompt (and each address it would open) as one line to that file and answers its
// default button without showing a window.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

struct PromptRequest {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text; // plain or rich text
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    int minimumWidth = 0;
};

namespace Prompt {

// The handler answers with the button chosen; null restores the real boxes.
using Handler = std::function<QMessageBox::StandardButton(const PromptRequest&)>;
void setHandler(Handler handler);

// Shows a message box (modal, parent may be null) and returns the button chosen.
QMessageBox::StandardButton message(QWidget* parent, const PromptRequest& request);

// Opens an address in the desktop's default handler (a web page in the browser).
// The handler answers whether it was opened; null restores the desktop's opener.
using UrlHandler = std::function<bool(const QUrl&)>;
void setUrlHandler(UrlHandler handler);
bool openUrl(const QUrl& url);

} // namespace Prompt
