// Ownership test of the application's device record.
#include "app/onvif_device_ex.h"

#include <cstring>

// Tells whether a device record owns lists, a subscription or snapshot bytes, and makes copies
// that own none. Both functions cover the same fields, so a plain copy passes the test; a new
// owning field has to be added to both. A null record counts as owning nothing.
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

ONVIF_DEVICE_EX device_ex_plain_copy(const ONVIF_DEVICE_EX& device)
{
    ONVIF_DEVICE_EX copy;
    // A byte copy is valid because the record is asserted trivially copyable; until the pointers
    // below are cleared, it aliases the original's data.
    memcpy(&copy, &device, sizeof(copy));
    ONVIF_DEVICE& d = copy.onvif_device;
    d.curProfile = nullptr;
    d.VideoSources = nullptr;
    d.AudioSources = nullptr;
    d.profiles = nullptr;
    d.MediaProfiles = nullptr;
    d.VideoSourceConfigurations = nullptr;
    d.AudioSourceConfigurations = nullptr;
    d.VideoEncoderConfigurations = nullptr;
    d.AudioEncoderConfigurations = nullptr;
    d.VideoEncoder2Configurations = nullptr;
    d.AudioEncoder2Configurations = nullptr;
    d.PTZNodes = nullptr;
    d.PTZConfigurations = nullptr;
    d.NotificationMessages = nullptr;
    d.subscribed = 0;
    d.pullPoint = 0;
    copy.snapshot_data = nullptr;
    // The length goes with the pointer, so it does not describe bytes the copy lacks.
    copy.snapshot_len = 0;
    return copy;
}
