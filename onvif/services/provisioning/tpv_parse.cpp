// Reply parsers of the provisioning service.
#include "onvif/services/provisioning/tpv_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

// Reads the five usage counters of a Usage element, each with its own presence flag, so an absent
// counter can be told from zero. It returns 1 even when none is there, and the GetUsage row uses
// it.
int parse_Usage(XMLN* node, onvif_Usage* usage)
{
    VX_CHILD_INT_FLAG(node, "Pan", usage->Pan, usage->PanFlag);
    VX_CHILD_INT_FLAG(node, "Tilt", usage->Tilt, usage->TiltFlag);
    VX_CHILD_INT_FLAG(node, "Zoom", usage->Zoom, usage->ZoomFlag);
    VX_CHILD_INT_FLAG(node, "Roll", usage->Roll, usage->RollFlag);
    VX_CHILD_INT_FLAG(node, "Focus", usage->Focus, usage->FocusFlag);
    return 1;
}

ONVIF_CHILD_PARSER(tpv, GetServiceCapabilities,
    "Capabilities", ONVIF_INTO_CAPS(parse_ProvisioningServiceCapabilities))
ONVIF_CHILD_PARSER(tpv, GetUsage, "Usage", ONVIF_INTO_RECORD(parse_Usage))
