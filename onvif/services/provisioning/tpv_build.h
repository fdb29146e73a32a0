// Request body builders of the provisioning service: the length written, or -1
// when the text does not fit or the request record is missing.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/provisioning/tpv_req.h"

int build_tpv_PanMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_PanMove_REQ* req);
int build_tpv_TiltMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_TiltMove_REQ* req);
int build_tpv_ZoomMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_ZoomMove_REQ* req);
int build_tpv_RollMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_RollMove_REQ* req);
int build_tpv_FocusMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_FocusMove_REQ* req);
int build_tpv_Stop_xml(char* buf, int size, ONVIF_DEVICE*, tpv_Stop_REQ* req);
int build_tpv_GetUsage_xml(char* buf, int size, ONVIF_DEVICE*, tpv_GetUsage_REQ* req);
