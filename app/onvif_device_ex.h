// The application's device record: the ONVIF layer's per-camera record followed by
// what the application keeps about the device, and its event action rules.
#pragma once

#include "onvif/model/onvif_device.h"

#include <pthread.h>

#include <cstdint>
#include <type_traits>

class OnvifClient;

// One event action rule of a device.
typedef struct {
    uint32_t used;      // nonzero when the slot holds a rule
    int32_t eventType;  // 0 all events, 1 motion detect
    int32_t actionType; // 0 go to a preset, 1 call an external program
    char device[32];    // host of the device the action works on
    int32_t port;       // port of that device
    char name[256];     // preset name, or the program to start (detached, no arguments)
    char data[100];     // preset token
} EventAction;

constexpr int DEVICE_EVENT_ACTION_MAX = 10;

// Plain fixed-size record, zero-filled when new and copied as a whole. The ONVIF
// part (username, password, wsSecurity as the authentication method, authFailed)
// comes first. A record owns its ONVIF lists and snapshot_data; only one copy may
// own them, so the store copies in records that own none. The decoded thumbnail
// lives with the device model's row, not here.
typedef struct {
    ONVIF_DEVICE onvif_device;

    int32_t flag;            // 1 entered by the operator or remote, 0 found by discovery
    uint32_t state;          // 0 offline, 1 online
    OnvifClient* owner;      // the main window that works the device
    pthread_t info_thread;   // running device-information thread, 0 when none
    uint8_t refresh_pending; // read the information again when no read runs
    uint8_t login_required;  // the last read stopped on an authentication failure
    int32_t fail_count;      // failed information reads in a row
    EventAction event_actions[DEVICE_EVENT_ACTION_MAX]; // compact from index 0
    pthread_t call_program_thread; // running "call program" action thread, or 0
    pthread_t goto_preset_thread;  // running "go to preset" action thread, or 0
    pthread_t event_poll_thread;   // pull-point polling thread, or 0
    int32_t snapshot_len;          // bytes of snapshot_data
    char* snapshot_data;           // last downloaded snapshot (FreeBuff), or null
    uint8_t snapshot_changed;      // snapshot_data is newer than the row's thumbnail
    uint32_t is_p2p;               // nonzero for a device behind a remote agent
    char full_xaddr[512];          // full device service address
    char rtsp[512];                // explicit stream address; played from when set
    int32_t advertised_stream;     // index of the advertised stream rtsp holds
    char name[256];                // display name
    int32_t p2p_synced;            // remote: listed by the latest synchronisation

    // Given by the store when the record enters it, never reused: a queued result
    // that names a serial no longer in the store is for a device that is gone.
    uint64_t store_serial;
} ONVIF_DEVICE_EX;

static_assert(std::is_trivially_copyable_v<ONVIF_DEVICE_EX>, "device records are copied as a whole");
static_assert(std::is_trivially_copyable_v<EventAction>, "rules are copied as a whole");

// True when the record owns no ONVIF list, no subscription and no snapshot bytes,
// so that a copy of it does not make a second owner.
bool device_ex_owns_nothing(const ONVIF_DEVICE_EX* device);

// A copy of the record that owns nothing: lists, subscription and snapshot bytes
// are left out, everything else is copied.
ONVIF_DEVICE_EX device_ex_plain_copy(const ONVIF_DEVICE_EX& device);
