// Device-state reads of the media 2.0 service: profiles with their stream
// addresses and the source and encoder configurations.
//
// Each list read replaces the device's list only when it succeeded (1); on
// failure (0, errCode tells why) the old list stays as it was.
#pragma once

#include "onvif/model/onvif_device.h"

// Replaces MediaProfiles with every profile and all its configurations.
int tr2_GetProfiles(ONVIF_DEVICE* device);
// Asks every media 2.0 profile for its address over protocol ("RTSP",
// "RtspUnicast", "RtspOverHttp" ...; the first 31 characters are sent) and
// stores it in the profile's StreamUri; a profile whose request fails keeps its
// old address. Always 1 (0 only for a null device or protocol).
int tr2_GetStreamUris(ONVIF_DEVICE* device, const char* protocol);
// The source configuration lists are the same as those of the media reads.
int tr2_GetVideoSourceConfigurations(ONVIF_DEVICE* device);
int tr2_GetAudioSourceConfigurations(ONVIF_DEVICE* device);
int tr2_GetVideoEncoderConfigurations(ONVIF_DEVICE* device);
int tr2_GetAudioEncoderConfigurations(ONVIF_DEVICE* device);
