// Subscription helpers of event support: push subscriptions with a consumer
// address on the notification server, pull points and pulling their messages.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/events/tev_res.h"

// Subscribes the device for pushed notifications at a new consumer address
// "<scheme>://<local address>:<port>/subscription<index>/<time>/<token>" (index:
// the device's number in the application's store). A terminationTime of 0 or
// less becomes 60. On success stores the subscription reference, sets
// subscribed and registers the device for renewal; 1, else 0 (the device keeps
// its earlier subscription state, apart from consumerAddress and a defaulted
// terminationTime).
int Subscribe(ONVIF_DEVICE* device, int index);
// Takes the device off the renew timer (waiting for a renewal in flight),
// refuses its consumer paths, sends one Unsubscribe (its result ignored) and
// clears subscribed and pullPoint. 1; 0 for a null device.
int Unsubscribe(ONVIF_DEVICE* device);
// Creates a pull point (terminationTime defaulted as for Subscribe); on success
// stores its reference and sets pullPoint. Pull points are not renewed. 1 or 0.
int CreatePullPointSubscription(ONVIF_DEVICE* device);
// Pulls messages from the device's pull point. res (optional) gets zero times
// and an empty list first, and at most message_limit messages (what a camera
// sends beyond them is dropped); the caller owns the list it receives
// (onvif_free_NotificationMessages). 1 or 0.
int PullMessages(ONVIF_DEVICE* device, int timeout_s, int message_limit, tev_PullMessages_RES* res);
