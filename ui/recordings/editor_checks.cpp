// The recorder editors' shared refusals.
#include "ui/recordings/editor_checks.h"

#include "app/text_field.h"
#include "onvif/core/onvif_transport.h"
#include "ui/main/prompt.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstring>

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

QString deviceReason(ONVIF_DEVICE& device)
{
    if (device.errCode == ONVIF_ERR_HANDLE && device.fault.Reason[0] != '\0')
        return textField(device.fault.Reason);
    return QString::fromUtf8(onvif_GetErrString(&device));
}

void clearDeviceReason(ONVIF_DEVICE& device)
{
    memset(&device.fault, 0, sizeof(device.fault));
}
