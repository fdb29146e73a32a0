// Consumer paths handed to cameras: "/subscription<index>/<time>/<token>" with
// an unguessable token, registered per device, so that only a camera the client
// subscribed can deliver notifications (to the path it was given).
#pragma once

#include "onvif/model/onvif_device.h"

#include <ctime>

// Longest consumer path, NUL included.
#define ONVIF_CONSUMER_PATH_MAX 96

// Makes a new path for device into path (size bytes) and registers it as
// pending: it is accepted from now on, since a camera may notify before its
// Subscribe reply arrives. The device's current path stays valid until
// onvif_consumer_confirm. 1, or 0 when no random token can be had, the path
// does not fit or memory is short.
int onvif_consumer_issue(ONVIF_DEVICE* device, int index, time_t now, char* path, int size);
// The Subscribe succeeded: the pending path becomes the device's path and the
// previous one is refused from now on.
void onvif_consumer_confirm(ONVIF_DEVICE* device);
// The Subscribe failed: the pending path is refused; the current one is kept.
void onvif_consumer_discard(ONVIF_DEVICE* device);
// The subscription ended: every path of the device is refused.
void onvif_consumer_revoke(ONVIF_DEVICE* device);
// 1 when target (a request target, query and all) is a path issued and not
// refused.
int onvif_consumer_accepts(const char* target);
