// The device read: the reads the application runs when a camera
// joins (clock, identity, capabilities, services, sources, PTZ, configurations,
// profiles, stream addresses, snapshot), in the same order and with the same
// Media/Media2 choice, then the PTZ presets and imaging settings diagnostics print.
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

// What the read does about the snapshot of the first profile.
enum class SnapshotRead {
    Image,       // asks for its address and downloads the image (the application keeps it)
    AddressOnly, // asks for its address only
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
    std::string snapshot_uri;  // "" when the camera gave none (or the image failed)
    std::vector<unsigned char> snapshot; // empty unless the image was asked for
    std::vector<PresetsOfProfile> presets;
};

// Runs the read on device (address, credentials and token setting filled in).
// The lists land in the device record, which the caller releases. The presets
// are read once per PTZ node: profiles on one node share them.
DeviceReadResult run_device_read(ONVIF_DEVICE* device, MediaChoice media,
                                 SnapshotRead snapshot = SnapshotRead::Image);

// GetScopes into the discovery scopes of device (binfo.Scopes, ScopeCount), as
// discovery would have filled them for a camera that was added by address; 1 on
// success, 0 (scopes unchanged) on failure.
int read_device_scopes(ONVIF_DEVICE* device);

// Frees the lists the read stored in device.
void release_device_read(ONVIF_DEVICE* device);
