// Device-state reads of the media (ver10) service: profiles with their stream
// addresses, sources and the source and encoder configurations.
//
// Each list read replaces the device's list only when it succeeded (1); on
// failure (0, errCode tells why) the old list stays as it was.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_enums.h"

// Replaces profiles. curProfile follows to the new profile with the same token,
// or becomes null when the camera no longer has it.
int GetProfiles(ONVIF_DEVICE* device);
// Asks every profile for its RTP-unicast address over protocol and stores it in
// the profile's StreamUri; a profile whose request fails keeps its old address.
// Always 1 (0 only for a null device).
int GetStreamUris(ONVIF_DEVICE* device, onvif_TransportProtocol protocol);
int GetVideoSources(ONVIF_DEVICE* device);
int GetAudioSources(ONVIF_DEVICE* device);
// The source configuration lists are shared with the media 2.0 reads.
int GetVideoSourceConfigurations(ONVIF_DEVICE* device);
int GetAudioSourceConfigurations(ONVIF_DEVICE* device);
int GetVideoEncoderConfigurations(ONVIF_DEVICE* device);
int GetAudioEncoderConfigurations(ONVIF_DEVICE* device);
