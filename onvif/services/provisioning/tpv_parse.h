// Reply parsers of the provisioning service. Each fills a record the caller
// zeroed and returns 1 (GetServiceCapabilities: 0 without Capabilities).
#pragma once

#include "base/xml_node.h"
#include "onvif/services/provisioning/tpv_res.h"

int parse_Usage(XMLN* node, onvif_Usage* usage);
int parse_tpv_GetServiceCapabilities(XMLN* p_node, tpv_GetServiceCapabilities_RES* p_res);
int parse_tpv_GetUsage(XMLN* p_node, tpv_GetUsage_RES* p_res);
