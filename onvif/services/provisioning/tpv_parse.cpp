// Reply parsers of the provisioning service.
#include "onvif/services/provisioning/tpv_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/tds_parse_svc.h"

int parse_Usage(XMLN* node, onvif_Usage* usage)
{
    VX_CHILD_INT_FLAG(node, "Pan", usage->Pan, usage->PanFlag);
    VX_CHILD_INT_FLAG(node, "Tilt", usage->Tilt, usage->TiltFlag);
    VX_CHILD_INT_FLAG(node, "Zoom", usage->Zoom, usage->ZoomFlag);
    VX_CHILD_INT_FLAG(node, "Roll", usage->Roll, usage->RollFlag);
    VX_CHILD_INT_FLAG(node, "Focus", usage->Focus, usage->FocusFlag);
    return 1;
}

int parse_tpv_GetServiceCapabilities(XMLN* p_node, tpv_GetServiceCapabilities_RES* p_res)
{
    XMLN* caps = xml_node_soap_get(p_node, "Capabilities");
    if (caps)
        parse_ProvisioningServiceCapabilities(caps, p_res);
    return p_res->support;
}

int parse_tpv_GetUsage(XMLN* p_node, tpv_GetUsage_RES* p_res)
{
    XMLN* usage = xml_node_soap_get(p_node, "Usage");
    if (usage)
        parse_Usage(usage, p_res);
    return 1;
}
