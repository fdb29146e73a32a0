// Reply parsers of the replay service.
#include "onvif/services/replay/trp_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_util.h"
#include "onvif/model/tds_parse_svc.h"

#include <cstring>

int parse_trp_GetServiceCapabilities(XMLN* p_node, trp_GetServiceCapabilities_RES* p_res)
{
    XMLN* caps = xml_node_soap_get(p_node, "Capabilities");
    if (caps)
        parse_ReplayServiceCapabilities(caps, p_res);
    return p_res->support;
}

int parse_trp_GetReplayUri(XMLN* p_node, trp_GetReplayUri_RES* p_res)
{
    const char* uri = onvif_child_text(p_node, "Uri");
    if (uri == nullptr)
        return 0;
    size_t len = strlen(uri);
    if (len < 8 || len > 299)
        return 0;
    return onvif_parse_uri(uri, p_res->Uri, int(sizeof(p_res->Uri))) == 0 ? 1 : 0;
}

int parse_ReplayConfiguration(XMLN* node, onvif_ReplayConfiguration* cfg)
{
    const char* t = onvif_child_text(node, "SessionTimeout");
    if (t != nullptr && !parse_XSDDuration(t, &cfg->SessionTimeout))
        cfg->SessionTimeout = 0;
    return 1;
}

int parse_trp_GetReplayConfiguration(XMLN* p_node, trp_GetReplayConfiguration_RES* p_res)
{
    XMLN* cfg = xml_node_soap_get(p_node, "Configuration");
    if (cfg)
        parse_ReplayConfiguration(cfg, p_res);
    return 1;
}
