// The Focus tab of the camera-controls panel: the channel's video source token, the
// focus moves the camera offers and the imaging Move and Stop (see float_widget.h).
#include "ui/tile/float_widget.h"

#include "ui/tile/camera_controls_probe.h"
#include "ui/tile/ptz_slider_range.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"

#include <cstring>

// Fills the Focus tab from the camera's move options and turns its controls into imaging requests.
// The options set the slider ranges and decide which of the three modes are shown; the chosen mode
// selects the page and later the one part of the Move request that is filled. Move and Stop go out
// only when the device supports imaging and m_focusSourceToken is not empty. Both run as queued
// steps through the command methods shared with the PTZ controls, and a failed one is told on the
// panel's status line.
bool FloatWidget::getVideoSourceToken(ONVIF_DEVICE_EX* device, char* buffer, unsigned long size)
{
    const ONVIF_PROFILE* profile = controlProfile(device, m_profileToken);
    if (profile == nullptr || buffer == nullptr || size == 0)
        return false;
    const QByteArray token =
        CameraControlsProbe::videoSourceToken(device->onvif_device, probeQuestion(device, profile), size);
    if (token.isEmpty())
        return false;
    // The extra byte is the terminating zero that QByteArray keeps behind its data, so the buffer
    // receives a C string.
    memcpy(buffer, token.constData(), size_t(token.size()) + 1);
    return true;
}

void FloatWidget::applyFocusOptions(const void* moveOptions, bool remote)
{
    // This comes first because it shows each offered mode again and would undo the hiding below. A
    // remote camera that offers only continuous moves therefore ends with no mode at all, and the
    // tab goes.
    setFocusRange(moveOptions);
    if (remote) {
        // A remote camera is never moved continuously: its Stop may not get through.
        ui->rdoFocusContinuousMove->hide();
        if (ui->rdoFocusRelativeMove->isHidden() && ui->rdoFocusAbsoluteMove->isHidden())
            showFocus(false);
    }
}

void FloatWidget::setFocusRange(const void* moveOptions)
{
    const auto* reply = static_cast<const img_GetMoveOptions_RES*>(moveOptions);
    const onvif_MoveOptions20& o = reply->MoveOptions;
    if (o.AbsoluteFlag) {
        ui->rdoFocusAbsoluteMove->show();
        applyPtzRange(ui->sliderFocusPosition, o.Absolute.Position, false);
        if (o.Absolute.SpeedFlag)
            applyPtzRange(ui->sliderFocusAbsSpeed, o.Absolute.Speed, true);
        // The speed is optional beside a position. The property carries that fact to
        // slotFocusMove, which leaves the speed out of the request when it reads false.
        ui->sliderFocusAbsSpeed->setProperty("isvalid", bool(o.Absolute.SpeedFlag));
    } else {
        ui->rdoFocusAbsoluteMove->hide();
    }
    if (o.RelativeFlag) {
        ui->rdoFocusRelativeMove->show();
        applyPtzRange(ui->sliderFocusDistance, o.Relative.Distance, false);
        if (o.Relative.SpeedFlag)
            applyPtzRange(ui->sliderFocusRelSpeed, o.Relative.Speed, true);
        ui->sliderFocusRelSpeed->setProperty("isvalid", bool(o.Relative.SpeedFlag));
    } else {
        ui->rdoFocusRelativeMove->hide();
    }
    if (o.ContinuousFlag) {
        ui->rdoFocusContinuousMove->show();
        applyPtzRange(ui->sliderFocusConSpeed, o.Continuous.Speed, true);
    } else {
        ui->rdoFocusContinuousMove->hide();
    }
    refreshValueLabels();
    showFocus(o.AbsoluteFlag || o.RelativeFlag || o.ContinuousFlag);
}

// The PTZ tab, index 0, shares the tab widget. Hiding the focus tab hides the whole widget only if
// the PTZ tab is hidden too; showPTZ does the same from its side.
void FloatWidget::showFocus(bool show)
{
    ui->tabWidget->setTabVisible(1, show);
    if (show)
        ui->tabWidget->show();
    else if (!ui->tabWidget->isTabVisible(0))
        ui->tabWidget->hide();
}

void FloatWidget::selectFocusMode()
{
    const QList<QPair<QRadioButton*, int>> order = {
        {ui->rdoFocusContinuousMove, 2}, {ui->rdoFocusRelativeMove, 1}, {ui->rdoFocusAbsoluteMove, 0}};
    for (const auto& [button, page] : order) {
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // the panel around it is hidden, which is the case when applyProbe calls this.
        if (button->isHidden())
            continue;
        button->setChecked(true);
        ui->stackedFocusWidget->setCurrentIndex(page);
        return;
    }
}

void FloatWidget::slotFocusAbsoluteMove(bool on)
{
    if (on)
        ui->stackedFocusWidget->setCurrentIndex(0);
}

void FloatWidget::slotFocusRelativeMove(bool on)
{
    if (on)
        ui->stackedFocusWidget->setCurrentIndex(1);
}

void FloatWidget::slotFocusContinuousMove(bool on)
{
    if (on)
        ui->stackedFocusWidget->setCurrentIndex(2);
}

void FloatWidget::slotFocusMove()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, false) || !device->onvif_device.Capabilities.Imaging.support
        || m_focusSourceToken.isEmpty())
        return;
    auto req = std::make_shared<img_Move_REQ>();
    memset(req.get(), 0, sizeof(*req));
    copyTextField(req->VideoSourceToken, m_focusSourceToken);
    onvif_FocusMove& f = req->Focus;
    if (ui->rdoFocusAbsoluteMove->isChecked()) {
        f.AbsoluteFlag = 1;
        // Sliders hold whole hundredths: a value of 37 is sent as 0.37.
        f.Absolute.Position = static_cast<float>(ui->sliderFocusPosition->value() / 100.0);
        if (ui->sliderFocusAbsSpeed->property("isvalid").toBool()) {
            f.Absolute.SpeedFlag = 1;
            f.Absolute.Speed = static_cast<float>(ui->sliderFocusAbsSpeed->value() / 100.0);
        }
    } else if (ui->rdoFocusRelativeMove->isChecked()) {
        f.RelativeFlag = 1;
        f.Relative.Distance = static_cast<float>(ui->sliderFocusDistance->value() / 100.0);
        if (ui->sliderFocusRelSpeed->property("isvalid").toBool()) {
            f.Relative.SpeedFlag = 1;
            f.Relative.Speed = static_cast<float>(ui->sliderFocusRelSpeed->value() / 100.0);
        }
    } else if (ui->rdoFocusContinuousMove->isChecked() && !device->is_p2p) {
        f.ContinuousFlag = 1;
        f.Continuous.Speed = static_cast<float>(ui->sliderFocusConSpeed->value() / 100.0);
    } else {
        // Reached when no mode is checked, or when continuous is checked for a p2p device; nothing
        // is sent then.
        return;
    }
    sendCameraCommand(
        QStringLiteral("move"), device,
        [req](ONVIF_DEVICE_EX& working) { return onvif_img_Move(&working.onvif_device, req.get(), nullptr) != 0; },
        [this](bool ok, const QString& reason) {
            if (!ok)
                showCameraMessage(tr("The camera did not carry out the focus move: %1").arg(reason));
        });
}

void FloatWidget::slotFocusStop()
{
    // The Move button's release comes here in every mode, but only a continuous move needs ending;
    // a relative or absolute one has its own target.
    if (ui->rdoFocusContinuousMove->isChecked())
        sendFocusStop();
}

void FloatWidget::sendFocusStop()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, false) || !device->onvif_device.Capabilities.Imaging.support
        || m_focusSourceToken.isEmpty())
        return;
    auto req = std::make_shared<img_Stop_REQ>();
    memset(req.get(), 0, sizeof(*req));
    copyTextField(req->VideoSourceToken, m_focusSourceToken);
    sendStopCommand(device,
        [req](ONVIF_DEVICE_EX& working) { return onvif_img_Stop(&working.onvif_device, req.get(), nullptr) != 0; });
}
