// One device information read. The UI thread makes the job from the stored record
// (connection fields, clock and capabilities into a working record without lists,
// with the settings the read needs); the read thread fills the working record and
// the results; the UI thread then moves what succeeded into the stored record. The
// read thread never writes the stored record.
#pragma once

#include "app/app_settings.h"
#include "app/onvif_device_ex.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "app/device_read_routes.h"

#include <QString>

#include <cstdint>
#include <memory>

struct DeviceReadSettings {
    bool media2 = true;
    bool rtpOverUdp = false;
    bool rtpMulticast = false;
    bool rtspOverHttp = false;
    LiveTransportMode mode = LiveTransportAutomatic;
    bool srtpRequired = false;
};

struct DeviceReadJob {
    // Which stored record the result is for: its slot and serial.
    int slot = -1;
    uint64_t serial = 0;
    bool hasOwner = false;
    DeviceReadSettings settings;
    QString rememberedToken; // the current profile's token when the read began
    IsLocalHost isLocal;

    ONVIF_DEVICE_EX working {};

    // Results.
    DeviceReadResult read;
    bool ok = false;
    bool refused = false;  // finish as refused: the login-required mark is set
    bool clearLogin = false;
    LiveRouteMaps routes;
    bool routesRead = false;
    bool hostnameRead = false;
    QString hostname;

    DeviceReadJob() = default;
    DeviceReadJob(const DeviceReadJob&) = delete;
    DeviceReadJob& operator=(const DeviceReadJob&) = delete;
    ~DeviceReadJob();
};

// UI thread: the job for stored (slot and serial given by the store).
std::unique_ptr<DeviceReadJob> makeDeviceReadJob(const ONVIF_DEVICE_EX& stored, int slot,
    const DeviceReadSettings& settings, IsLocalHost isLocal);

// Read thread: the whole read on the job's working record.
void runDeviceReadJob(DeviceReadJob& job);

// UI thread: moves into stored the lists whose reads succeeded, the identity,
// capabilities, clock, error state and snapshot, frees what they replace, sets the
// current profile (the remembered token, else the first) and sets or clears the
// login-required mark. Routes and host name are handed to the store by the caller.
void applyDeviceReadJob(DeviceReadJob& job, ONVIF_DEVICE_EX* stored);
