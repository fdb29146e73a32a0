// Request body builders of the replay service: the length written, or -1 when
// the text does not fit or the request record is missing.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/replay/trp_req.h"

int build_trp_GetReplayUri_xml(char* buf, int size, ONVIF_DEVICE*, trp_GetReplayUri_REQ* req);
int build_trp_SetReplayConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, trp_SetReplayConfiguration_REQ* req);
