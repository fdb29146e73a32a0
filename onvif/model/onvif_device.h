// The per-camera device record every ONVIF operation takes, and the helpers that
// work on the lists it holds.
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>
#include <ctime>

// Plain data: no lock, no handle. A never-filled record is all zero. It owns every
// list it holds; curProfile is null or points into profiles.
typedef struct {
    DEVICE_BINFO binfo; // discovery data; binfo.XAddr is the device service address

    int32_t timeType;       // 0 clock not read, 1 device gave local time, 2 device gave UTC
    onvif_DateTime devTime; // device clock as last read
    time_t fetchTime;       // host time when devTime was read

    char username[32];
    char password[32];
    int32_t timeout; // ms per request; 0 or less means 10000
    uint8_t wsSecurity;
    uint8_t authFailed;
    int32_t errCode; // eOnvifError
    onvif_Fault fault;

    ONVIF_PROFILE* curProfile; // set only by the application

    _VideoSourceList* VideoSources;
    _AudioSourceList* AudioSources;
    ONVIF_PROFILE* profiles;
    _MediaProfileList* MediaProfiles;
    _VideoSourceConfigurationList* VideoSourceConfigurations;
    _AudioSourceConfigurationList* AudioSourceConfigurations;
    _VideoEncoderConfigurationList* VideoEncoderConfigurations;
    _AudioEncoderConfigurationList* AudioEncoderConfigurations;
    _VideoEncoder2ConfigurationList* VideoEncoder2Configurations;
    _AudioEncoder2ConfigurationList* AudioEncoder2Configurations;
    _PTZNodeList* PTZNodes;
    _PTZConfigurationList* PTZConfigurations;

    uint8_t subscribed;
    uint8_t pullPoint;
    char consumerAddress[256];
    char subscriptionAddress[256];
    char referenceParameters[512];
    int32_t terminationTime; // seconds
    time_t renewTime;
    uint32_t notifyCount;
    _NotificationMessageList* NotificationMessages;

    onvif_DeviceInformation DeviceInformation;
    onvif_Capabilities Capabilities;
} ONVIF_DEVICE;

// The source of the current profile (or the first profile when none is chosen):
// the VideoSources node whose token is the source token of that profile's first
// video source configuration; null when there is none.
_VideoSourceList* onvif_get_cur_VideoSource(ONVIF_DEVICE* device);

// Links the whole list behind the device's messages; the device takes ownership.
// notifyCount is left to the caller.
void onvif_device_add_NotificationMessages(ONVIF_DEVICE* device, _NotificationMessageList* first);

// Frees the first n messages (fewer when the list is shorter); returns how many.
int onvif_device_free_NotificationMessages(ONVIF_DEVICE* device, int n);
