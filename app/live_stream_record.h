// The stream record of one given profile, beside the main or sub choice of
// live_stream_select.h (and made by the same code there).
#pragma once

#include "app/live_stream_select.h"

// The stream record of one profile of a LAN device (its source, address and token);
// empty for a remote device or a profile without a stream address.
OnvifLiveStream onvifLiveStreamForProfile(const DeviceFacts& device, const ONVIF_PROFILE* profile);
