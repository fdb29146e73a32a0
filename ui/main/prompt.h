// The one seam every modal prompt of the application goes through, so that tests
// never block in exec(). Tests in the same process install a handler; a child
// process started with VX_PROMPT_LOG=<file> writes each prompt as one line to that
// file and answers its default button without showing a window.
#pragma once

#include <QMessageBox>
#include <QString>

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

} // namespace Prompt
