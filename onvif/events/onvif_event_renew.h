// Renew registry and timer of push subscriptions: every tick, each subscribed
// device whose subscription is half way to its termination time is renewed; a
// failed renewal is reported through the disconnect callback.
#pragma once

#include "onvif/model/onvif_device.h"

#include <cstdint>
#include <ctime>

// One registry entry.
typedef struct {
    uint8_t used; // 1 while the entry is in the registry's list
    ONVIF_DEVICE* device;
} ONVIF_RENEW_ENTRY;

// Creates the registry with n entries (a no-op when it exists); 1 or 0.
int onvif_event_renew_init(int n);
// Frees the registry; call after onvif_event_timer_deinit. Later adds fail and
// later removals find nothing.
void onvif_event_renew_deinit();

// Registers a device (once: a registered device keeps its entry); 1, or 0 when
// the registry is missing or full.
int onvif_event_timer_add(ONVIF_DEVICE* device);
// Takes the device off the registry. When the timer is renewing this device,
// or reporting its failed renewal, waits until it has finished, so the record
// is no longer touched by the timer afterwards; an outcome the timer has not
// reported yet is dropped (the caller is ending the subscription). Called from
// the timer's own thread (a disconnect callback) it does not wait. 0 only when
// the registry is missing.
int onvif_event_timer_del(ONVIF_DEVICE* device);
// The device's entry, or null.
ONVIF_RENEW_ENTRY* onvif_event_dev_find(ONVIF_DEVICE* device);

// Starts / stops the timer thread (stopping waits until it has ended).
int onvif_event_timer_init();
void onvif_event_timer_deinit();
// One pass over the registry at the clock's current time: the timer thread's work,
// also callable by a test that runs no timer thread.
void onvif_event_timer();

// The clock of subscriptions and renewals, in seconds: time() unless a test
// gives another (null restores time()).
typedef time_t (*onvif_event_clock_fn)(void);
void onvif_event_set_clock(onvif_event_clock_fn clock);
time_t onvif_event_now();
// Milliseconds between timer passes: 1000 unless set (0 or less restores it).
void onvif_event_set_tick_ms(int ms);
