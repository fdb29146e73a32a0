// Release of a device record.
#include "onvif/device_state/onvif_device_release.h"

#include "onvif/events/onvif_event_consumer.h"
#include "onvif/events/onvif_event_renew.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "onvif/model/onvif_list.h"

void onvif_free_device(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return;
    // First off the renew timer, waiting for a renewal in flight: its outcome
    // (a failure may re-subscribe from the disconnect callback) decides the
    // flags read next, and the timer must not touch the record once lists go.
    onvif_event_timer_del(device);
    if (device->subscribed || device->pullPoint)
        Unsubscribe(device);
    onvif_consumer_revoke(device); // no path outlives its record, whatever the flags said

    onvif_free_VideoSources(&device->VideoSources);
    onvif_free_AudioSources(&device->AudioSources);
    onvif_free_profiles(&device->profiles);
    onvif_free_MediaProfiles(&device->MediaProfiles);
    onvif_free_VideoSourceConfigurations(&device->VideoSourceConfigurations);
    onvif_free_AudioSourceConfigurations(&device->AudioSourceConfigurations);
    onvif_free_VideoEncoderConfigurations(&device->VideoEncoderConfigurations);
    onvif_free_AudioEncoderConfigurations(&device->AudioEncoderConfigurations);
    onvif_free_VideoEncoder2Configurations(&device->VideoEncoder2Configurations);
    onvif_free_AudioEncoder2Configurations(&device->AudioEncoder2Configurations);
    onvif_free_PTZNodes(&device->PTZNodes);
    onvif_free_PTZConfigurations(&device->PTZConfigurations);
    onvif_free_NotificationMessages(&device->NotificationMessages);
}
