// Reply parsers of the receiver service. Each fills a record the caller zeroed
// and returns 1 (GetServiceCapabilities: 0 without Capabilities). The media
// address is kept as the reply writes it, entities included.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/receiver/trv_res.h"

int parse_StreamSetup(XMLN* node, onvif_StreamSetup* setup);
int parse_ReceiverConfiguration(XMLN* node, onvif_ReceiverConfiguration* cfg);
int parse_Receiver(XMLN* node, onvif_Receiver* receiver);
int parse_ReceiverStateInformation(XMLN* node, onvif_ReceiverStateInformation* state);

int parse_trv_GetServiceCapabilities(XMLN* p_node, trv_GetServiceCapabilities_RES* p_res);
int parse_trv_GetReceivers(XMLN* p_node, trv_GetReceivers_RES* p_res);
int parse_trv_GetReceiver(XMLN* p_node, trv_GetReceiver_RES* p_res);
int parse_trv_CreateReceiver(XMLN* p_node, trv_CreateReceiver_RES* p_res);
int parse_trv_GetReceiverState(XMLN* p_node, trv_GetReceiverState_RES* p_res);
