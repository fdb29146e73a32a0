// The recorder editors' shared refusals.
#include "ui/recordings/editor_checks.h"

#include "ui/main/prompt.h"

#include <QCoreApplication>
#include <QWidget>

void showTip(QWidget* dialog, const QString& text)
{
    PromptRequest request;
    request.title = QCoreApplication::translate("RecorderEditor", "Tips");
    request.text = text;
    request.textFormat = Qt::PlainText;
    Prompt::message(dialog, request);
}

void refuseTooLong(QWidget* dialog, QWidget* control, const QString& label, int max_bytes)
{
    showTip(dialog, QCoreApplication::translate("RecorderEditor", "%1 is too long for the device (at most %2 bytes).")
                        .arg(label)
                        .arg(max_bytes));
    control->setFocus(Qt::OtherFocusReason);
}
