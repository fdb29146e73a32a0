// A camera's events for motion arming: one bounded subscription attempt on the
// user interface thread, which leaves the device's error display as it was.
#include "ui/live/motion_event_receiver.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_diagnostics.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"

#include <QCoreApplication>

namespace MotionEventReceiver {

bool armable(const VideoWidget* tile)
{
    return tile != nullptr && tile->openState().liveOnWall() &&
        tile->workspaceChannel().isValid();
}

QString channelKey(const VideoWidget* tile)
{
    return LiveDiagnostics::cameraKey(tile->workspaceChannel().key());
}

ONVIF_DEVICE_EX* device(DeviceModel* model, LiveWorkspace::Channel channel)
{
    if (!channel.isValid())
        return nullptr;
    channel.source.clear();
    if (model == nullptr)
        return nullptr;
    ONVIF_DEVICE_EX* found = model->getOrgData(model->indexForChannel(channel, true));
    return found != nullptr && found->is_p2p == 0 ? found : nullptr;
}

bool flowing(const ONVIF_DEVICE_EX* device)
{
    return device->onvif_device.subscribed != 0 || device->onvif_device.pullPoint != 0;
}

bool busy(const ONVIF_DEVICE_EX* device)
{
    return device->info_thread != 0 || device->event_poll_thread != 0;
}

bool ensure(DeviceModel* model, VideoWidget* tile, const QString& title, bool quiet)
{
    ONVIF_DEVICE_EX* camera = tile != nullptr ? device(model, tile->workspaceChannel()) : nullptr;
    if (camera == nullptr)
        return false;
    if (flowing(camera))
        return true;
    ONVIF_DEVICE& onvif = camera->onvif_device;
    auto tell = [&](const QString& text) {
        if (quiet)
            return;
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = title;
        request.text = text;
        Prompt::message(tile->window(), request);
    };
    if (onvif.Capabilities.Events.support && !busy(camera)) {
        // One bounded attempt on the UI thread; a failure must not change what the
        // device's error display shows.
        const int32_t timeout = onvif.timeout;
        const uint8_t authFailed = onvif.authFailed;
        const int32_t errCode = onvif.errCode;
        const onvif_Fault fault = onvif.fault;
        onvif.timeout = timeout >= 1 && timeout <= 999 ? timeout : 1000;
        const bool ok = Subscribe(&onvif, g_pDevData->getDeviceIndex(camera)) != 0;
        onvif.timeout = timeout;
        onvif.authFailed = authFailed;
        onvif.errCode = errCode;
        onvif.fault = fault;
        if (!ok)
            tell(QCoreApplication::translate("MotionEventReceiver",
                "Could not start the camera's event subscription. If this camera supports Event poll, you can start "
                "it from the camera menu and try again."));
        return ok;
    }
    tell(busy(camera) ? QCoreApplication::translate("MotionEventReceiver",
                            "The camera is still updating. Try again when it is ready.")
                      : QCoreApplication::translate("MotionEventReceiver",
                            "The camera did not report ONVIF event support."));
    return false;
}

} // namespace MotionEventReceiver
