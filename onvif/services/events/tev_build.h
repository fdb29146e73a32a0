// Request bodies of the events service operations that carry a request record.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/events/tev_req.h"

// The filter body (topic expressions, then message contents); the length written,
// or -1 when it does not fit in size. Counts beyond 5 are taken as 5.
int build_EventFilter_xml(char* p_buf, int mlen, onvif_EventFilter* p_req);

int build_tev_Subscribe_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tev_Subscribe_REQ* p_req);
int build_tev_CreatePullPointSubscription_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tev_CreatePullPointSubscription_REQ* p_req);
int build_tev_Seek_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tev_Seek_REQ* p_req);
