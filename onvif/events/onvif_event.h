// Event support: starting and stopping the notification servers and the renew
// timer, the two application callbacks, and the record a notification arrives in.
#pragma once

#include "base/http_srv.h"
#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_list.h"

#include <cstdint>

// The notification receiver's default port.
#define ONVIF_EVENT_DEFAULT_PORT 30100

// One received notification. PostUri is the request line after the method
// (target and version, 199 characters kept): it begins with the consumer path
// "/subscription<index>/...", so "/subscription%d" reads the device index back.
typedef struct {
    char PostUri[200];
    _NotificationMessageList* MessageList; // owned by the callback once delivered
} Notify_REQ;

typedef void (*onvif_event_notify_cb_fn)(Notify_REQ* notify, void* user);
typedef void (*onvif_subscribe_disconnect_cb_fn)(ONVIF_DEVICE* device, void* user);

// Starts event support once: the HTTP (and HTTPS) notification server on the
// given address (empty or null: the default interface's, and nothing listens
// when that address is a local one), the renew registry of 2 x max_clients
// entries and the renew timer. 1 on success or when already started, 0 when a
// server failed to start (then nothing is left running, and one WARN line says
// why: "Event receiver not started: ...", with no address to listen on, or the
// failed bind's address and error).
int onvif_event_init(int http, const char* http_addr, int http_port, int https, const char* https_addr,
    int https_port, const char* cert_file, const char* key_file, uint8_t ipv6, int max_clients);
// Stops the timer (waiting for it), both servers and the registry. Devices still
// subscribed stay so; releasing them afterwards still unsubscribes them.
void onvif_event_deinit();
// 1 while event support runs.
int onvif_event_running();

// Store a callback and its user pointer under the callback's own mutex; null
// unregisters. The notify callback owns each message list it is given.
void onvif_set_event_notify_cb(onvif_event_notify_cb_fn cb, void* user);
void onvif_set_subscribe_disconnect_cb(onvif_subscribe_disconnect_cb_fn cb, void* user);

// The running notification server (https 1: the HTTPS one) and the address it
// was given ("" for automatic); null / "" when it does not run.
http_srv_s* onvif_event_server(int https);
const char* onvif_event_server_addr(int https);

// Hands a notification to the notify callback under its mutex; without a
// callback the message list is released here. The list head is cleared.
void onvif_event_deliver(Notify_REQ* notify);

// Under the disconnect mutex: when a disconnect callback is registered and
// prepare(device) returns 1, calls the callback. 1 when it was called.
int onvif_event_disconnect(ONVIF_DEVICE* device, int (*prepare)(ONVIF_DEVICE* device));
