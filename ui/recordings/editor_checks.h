// What the recorder editors share: a text that does not fit its device field is
// refused, never cut; refusals are told with the device's own reason.
#pragma once

#include "onvif/model/onvif_device.h"

#include <QString>

#include <functional>

class DeviceCall;
class QAbstractButton;
class QDialog;
class QWidget;

// Why the last call on device failed, for a message: the device's own reason when
// it refused with a SOAP fault, else the kit's text for what went wrong.
QString deviceReason(ONVIF_DEVICE& device);
// Forgets an earlier refusal's reason before a new call.
void clearDeviceReason(ONVIF_DEVICE& device);

// Whether text fits a device field that holds max_bytes bytes of UTF-8.
inline bool fitsField(const QString& text, int max_bytes)
{
    return text.toUtf8().size() <= max_bytes;
}

// Shows the "too long" tip for the control named label and gives it the focus.
void refuseTooLong(QWidget* dialog, QWidget* control, const QString& label, int max_bytes);
// Shows a "Tips" box with text (plain) over dialog.
void showTip(QWidget* dialog, const QString& text);

// Sends an editor's create or change on the call's worker: button stays off until
// the answer; the editor is accepted once the device took the write, else failure
// (its %1: the device's reason) is shown and the editor stays open with its input.
void sendEditorWrite(QDialog* editor, DeviceCall& call, QAbstractButton* button,
                     std::function<bool(ONVIF_DEVICE&)> write, const QString& failure);
