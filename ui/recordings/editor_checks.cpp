// The recorder editors' shared refusals.
#include "ui/recordings/editor_checks.h"

#include "app/text_field.h"
#include "onvif/core/onvif_transport.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include <cstring>

// Shows messages, words failures and runs the write for the recorder editors. sendEditorWrite
// clears the old fault, runs the editor's write on a worker, then accepts the editor or shows
// deviceReason's text through showTip.
void showTip(QWidget* dialog, const QString& text)
{
    PromptRequest request;
    request.title = QCoreApplication::translate("RecorderEditor", "Tips");
    request.text = text;
    // Device texts can end up here; plain text keeps markup in them from being rendered.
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

QString deviceReason(ONVIF_DEVICE& device)
{
    // Both conditions must hold: a fault with an empty reason falls through to the general error
    // text.
    if (device.errCode == ONVIF_ERR_HANDLE && device.fault.Reason[0] != '\0')
        return textField(device.fault.Reason);
    return QString::fromUtf8(onvif_GetErrString(&device));
}

void clearDeviceReason(ONVIF_DEVICE& device)
{
    // Otherwise a reason left by an earlier call could be shown for the next failure.
    memset(&device.fault, 0, sizeof(device.fault));
}

void sendEditorWrite(QDialog* editor, DeviceCall& call, QAbstractButton* button,
                     std::function<bool(ONVIF_DEVICE&)> write, const QString& failure)
{
    // Switched off before the start, so the callback's switching on comes later.
    button->setEnabled(false);
    const bool started = call.start(DeviceCall::Write,
        [write](ONVIF_DEVICE_EX& working) {
            clearDeviceReason(working.onvif_device);
            return write(working.onvif_device);
        },
        [editor, button, failure](bool ok, ONVIF_DEVICE_EX& working) {
            button->setEnabled(true);
            if (ok)
                editor->accept();
            else
                showTip(editor, failure.arg(deviceReason(working.onvif_device)));
        });
    // Without a started call there is no answer to wait for, so the button is restored here.
    if (!started)
        button->setEnabled(true);
}
