// Reply parsers of the replay service. Each fills a record the caller zeroed.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/replay/trp_res.h"

// 0 when Capabilities is missing; sets the record's support bit.
int parse_trp_GetServiceCapabilities(XMLN* p_node, trp_GetServiceCapabilities_RES* p_res);
// 0 when the Uri is missing or not 8 to 299 characters long: a replay address
// the caller cannot use is a failed call, not an empty success.
int parse_trp_GetReplayUri(XMLN* p_node, trp_GetReplayUri_RES* p_res);
int parse_ReplayConfiguration(XMLN* node, onvif_ReplayConfiguration* cfg);
int parse_trp_GetReplayConfiguration(XMLN* p_node, trp_GetReplayConfiguration_RES* p_res);
