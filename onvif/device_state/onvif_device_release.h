// Release of a device record: its event subscription and every list it owns.
#pragma once

#include "onvif/model/onvif_device.h"

// Ends the device's subscription (one Unsubscribe when subscribed or a pull
// point is set, after the renew timer has let go of the record), then frees
// every list the record owns and sets each head to null. The record itself
// stays with its owner; curProfile must not be used afterwards. Null is
// ignored; a second call finds nothing left to do.
void onvif_free_device(ONVIF_DEVICE* device);
