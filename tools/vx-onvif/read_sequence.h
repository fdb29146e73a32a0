// The device read of vx-onvif: the reads the application runs when a camera
// joins (clock, identity, capabilities, services, sources, PTZ, configurations,
// profiles, stream addresses, snapshot), in the same order and with the same
// Media/Media2 choice, then the PTZ presets and imaging settings it prints.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/ptz/ptz_res.h"

#include <string>
#include <vector>

enum class MediaChoice {
    Auto,   // Media2 when the camera offers it, Media when that read fails
    Media1, // Media only
    Media2, // Media2 only
};

struct PresetsOfProfile {
    std::string profile_token;
    std::vector<onvif_PTZPreset> presets;
};

// What a read gathered beyond the device record.
struct DeviceReadResult {
    bool ok = false;
    std::string error;         // the camera's error text when !ok
    int media_used = 0;        // 1 or 2 once the profiles were read
    std::string snapshot_uri;  // "" when none was fetched
    std::vector<unsigned char> snapshot;
    std::vector<PresetsOfProfile> presets;
};

// Runs the read on device (address, credentials and token setting filled in).
// The lists land in the device record, which the caller releases.
DeviceReadResult run_device_read(ONVIF_DEVICE* device, MediaChoice media);

// Frees the lists the read stored in device.
void release_device_read(ONVIF_DEVICE* device);
