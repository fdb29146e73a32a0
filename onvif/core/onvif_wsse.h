// WS-Security UsernameToken (PasswordDigest) and WS-Addressing SOAP headers, with
// the Created time taken from the camera's clock as last read.
#pragma once

#include "onvif/model/onvif_device.h"

// Operation number of GetSystemDateAndTime, whose first request of a device goes
// without any header.
constexpr int kOnvifActionGetSystemDateAndTime = 35;

// Re-reads the device clock (GetSystemDateAndTime into devTime, timeType and
// fetchTime); 1 on success. The device-state layer registers the real call; until
// then the re-read fails and tokens fall back to the host clock.
typedef int (*onvif_clock_reread_fn)(ONVIF_DEVICE* device);
// Registers the re-read; null restores the default that fails.
void onvif_set_clock_reread_hook(onvif_clock_reread_fn fn);

// Writes the nonce text "%06x%04x%06x" (time, counter, random; 16 hex characters
// while the counter is below 0x10000) into buf, which holds at least 20 bytes;
// returns its length.
int onvif_calc_nonce(char* buf);
// out = SHA-1(first length bytes of nonce, created, password), 20 bytes.
void onvif_calc_digest(const char* created, const char* nonce, int length, const char* password,
    unsigned char* out);
// Writes the Created time ("%Y-%m-%dT%H:%M:%SZ"); returns its length. While the
// device gave UTC its clock is carried forward by the host time elapsed since it
// was read; when that reaches midnight the clock is read again first.
int onvif_get_created_time(ONVIF_DEVICE* device, char* buf, int size);

// The ordinary header (WS-Security token and optional wsa:To); returns its
// length, 0 when none is written. Never writes past size (NUL included).
int build_onvif_req_header(char* buf, int size, ONVIF_DEVICE* device, const char* to, int action);
// The WS-Addressing header of the event operations: Action, MessageID, ReplyTo,
// optional To, the reference parameters as raw XML, and the token when set.
int build_onvif_req_header_ex(char* buf, int size, ONVIF_DEVICE* device, const char* to,
    const char* action, const char* params);
