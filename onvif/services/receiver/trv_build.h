// Request body builders of the receiver service: the length written, or -1 when
// the text does not fit or the request record is missing. The media address is
// written through the XML text writer: an "&amp;" read back from a receiver
// stays as it is and a typed "&" is escaped.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/receiver/trv_req.h"

int build_trv_ReceiverConfiguration_xml(char* buf, int size, const onvif_ReceiverConfiguration* cfg);

int build_trv_GetReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_GetReceiver_REQ* req);
int build_trv_CreateReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_CreateReceiver_REQ* req);
int build_trv_DeleteReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_DeleteReceiver_REQ* req);
int build_trv_ConfigureReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_ConfigureReceiver_REQ* req);
int build_trv_SetReceiverMode_xml(char* buf, int size, ONVIF_DEVICE*, trv_SetReceiverMode_REQ* req);
int build_trv_GetReceiverState_xml(char* buf, int size, ONVIF_DEVICE*, trv_GetReceiverState_REQ* req);
