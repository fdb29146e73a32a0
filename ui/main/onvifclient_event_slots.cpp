// The window's camera event slots: each forwards to the camera event intake.
#include "ui/main/onvifclient.h"

#include "ui/live/camera_event_intake.h"

// Hands subscribing, polling, the viewer, notifications and the action settings to
// cameraEventIntake_ with their arguments unchanged. makeControllers sets that pointer, so it must
// have run before one of these slots is called.
void OnvifClient::slotEventSubscribe()
{
    cameraEventIntake_->slotEventSubscribe();
}

void OnvifClient::slotEventPoll()
{
    cameraEventIntake_->slotEventPoll();
}

void OnvifClient::slotEventViewer()
{
    cameraEventIntake_->slotEventViewer();
}

void OnvifClient::slotEventNotify()
{
    cameraEventIntake_->slotEventNotify();
}

void OnvifClient::slotEventNotifyEx(ONVIF_DEVICE_EX* device, int notify_nums)
{
    cameraEventIntake_->slotEventNotifyEx(device, notify_nums);
}

void OnvifClient::slotEventActionSetting()
{
    cameraEventIntake_->slotEventActionSetting();
}
