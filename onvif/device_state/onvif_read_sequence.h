// The device read: the reads the application runs when a camera
// joins (clock, identity, capabilities, services, sources, PTZ, configurations,
// profiles, stream addresses, snapshot), in the same order and with the same
// Media/Media2 choice, then the PTZ presets and imaging settings diagnostics print.
// The main window and `vx-onvif read` both read through run_device_read.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/services/ptz/ptz_res.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class MediaChoice {
    Auto,   // Media2 when the camera offers it, Media when that read fails
    Media1, // Media only
    Media2, // Media2 only
};

// What a read asks for beyond the choice of media service.
struct DeviceReadPlan {
    MediaChoice media = MediaChoice::Auto;
    onvif_TransportProtocol transport = TransportProtocol_RTSP; // Media stream addresses
    std::string media2Protocol = "RTSP";                        // Media2 stream addresses
    bool snapshot = true;
    bool snapshotImage = true; // false: only the snapshot's address, no download
    std::string snapshotToken; // profile of the snapshot; empty or unknown: the first
    bool extras = true;        // PTZ presets and imaging settings (diagnostics)
    // With Auto: asked once the services are known whether Media2 is wanted at
    // all (unset: whenever the camera offers it).
    std::function<bool(const ONVIF_DEVICE*)> wantMedia2;
};

// The lists of the record that a read replaced (a successful read of an empty
// list counts: the camera no longer has any).
enum DeviceReadList : uint32_t {
    ReadVideoSources = 1u << 0,
    ReadAudioSources = 1u << 1,
    ReadProfiles = 1u << 2,
    ReadMediaProfiles = 1u << 3,
    ReadVideoSourceConfigurations = 1u << 4,
    ReadAudioSourceConfigurations = 1u << 5,
    ReadVideoEncoderConfigurations = 1u << 6,
    ReadAudioEncoderConfigurations = 1u << 7,
    ReadPTZNodes = 1u << 8,
    ReadPTZConfigurations = 1u << 9,
    ReadDeviceInformation = 1u << 10,
};

struct PresetsOfProfile {
    std::string profile_token;
    std::vector<onvif_PTZPreset> presets;
};

// What a read gathered beyond the device record.
struct DeviceReadResult {
    bool ok = false;
    bool refused = false;       // ended on, or went through, a refused login
    bool unreachable = false;   // ended on a connect failure, a receive time-out or a reply deadline
    std::string error;          // the camera's error text when !ok
    int media_used = 0;         // 1 or 2 once the profiles were read
    uint32_t lists = 0;         // DeviceReadList bits
    std::string snapshot_uri;   // "" when the camera gave none (or the image failed)
    std::vector<unsigned char> snapshot; // empty unless the image was asked for
    std::vector<PresetsOfProfile> presets;
};

// Runs the read on device (address, credentials and token setting filled in).
// The lists land in the device record, which the caller releases. A Media2 read
// also rebuilds the Media profile list from the Media2 profiles. The read stops
// early when the calling thread's I/O gate is stopped. The presets are read
// once per PTZ node: profiles on one node share them.
DeviceReadResult run_device_read(ONVIF_DEVICE* device, const DeviceReadPlan& plan);
DeviceReadResult run_device_read(ONVIF_DEVICE* device, MediaChoice media);

// True when a profile of either list has a stream address.
bool device_has_stream_address(const ONVIF_DEVICE* device);

// Frees the Media profile list and builds it again from the Media2 profiles:
// fixed flag, name, token, stream address and source configurations.
void media2_profiles_to_profiles(ONVIF_DEVICE* device);

// GetScopes into the discovery scopes of device (binfo.Scopes, ScopeCount), as
// discovery would have filled them for a camera that was added by address; 1 on
// success, 0 (scopes unchanged) on failure.
int read_device_scopes(ONVIF_DEVICE* device);

// Frees the lists the read stored in device.
void release_device_read(ONVIF_DEVICE* device);
