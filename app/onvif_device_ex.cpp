// Ownership test of the application's device record.
#include "app/onvif_device_ex.h"

bool device_ex_owns_nothing(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return true;
    const ONVIF_DEVICE& d = device->onvif_device;
    const void* const owned[] = {
        d.VideoSources, d.AudioSources, d.profiles, d.MediaProfiles, d.VideoSourceConfigurations,
        d.AudioSourceConfigurations, d.VideoEncoderConfigurations, d.AudioEncoderConfigurations,
        d.VideoEncoder2Configurations, d.AudioEncoder2Configurations, d.PTZNodes, d.PTZConfigurations,
        d.NotificationMessages, d.curProfile, device->snapshot_data,
    };
    for (const void* p : owned) {
        if (p != nullptr)
            return false;
    }
    return d.subscribed == 0 && d.pullPoint == 0;
}
