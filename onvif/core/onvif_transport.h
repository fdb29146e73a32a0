// ONVIF SOAP transport: one operation for one device, over HTTP(S) with one
// answer to a 401 challenge and one fall-back to the device's own address, or
// through the remote-device bridge; plus the device record's setters and the
// error texts.
#pragma once

#include "base/http_cln.h"
#include "onvif/core/onvif_action.h"
#include "onvif/core/onvif_error.h"
#include "onvif/model/onvif_device.h"

// Runs operation action for device: 1 on success, 0 on failure with the
// device's errCode and authFailed telling why. req holds the service address
// (host, port, https, path); timeout_ms below 1 means 10000.
int http_onvif_trans(http_req* req, int timeout_ms, eOnvifAction action, ONVIF_DEVICE* device, void* request,
    void* reply);

// Sends the POST head and body on the connected exchange; 1 when every byte went.
int http_onvif_req(http_req* req, const char* action, const char* body, int length);

// Zeroes req and fills host, port, TLS and path ("/onvif/device_service" when empty).
void onvif_init_req(http_req* req, const onvif_XAddr* addr);

void onvif_initDevice(ONVIF_DEVICE* device, const char* host, int port, int flags);
void onvif_SetAuthInfo(ONVIF_DEVICE* device, const char* user, const char* password);
void onvif_SetAuthMethod(ONVIF_DEVICE* device, int method);
void onvif_SetReqTimeout(ONVIF_DEVICE* device, int ms);

// Text of the device's last error in a buffer of the calling thread (copy it before
// that thread's next call); "" for a null device.
const char* onvif_GetErrString(ONVIF_DEVICE* device);

// Host of a remote device ("p2p://<id>"): 1 when it is one.
int onvif_is_remote_host(const char* host);

// Shared connection step of the transport and the file transfers: resolves
// req->host (through the thread's gate when use_gate and one is installed),
// connects within timeout_ms and, on failure, falls back once to the device
// service address when req->host differs from it. Returns the connected socket
// (> 0, also stored in req->socket), 0 when the gate was stopped, -1 when the
// name did not resolve or its lookup gave no answer in time (each logged with its
// own WARN line) and -2 when no connection could be made.
int onvif_connect(http_req* req, int timeout_ms, ONVIF_DEVICE* device, int use_gate);
