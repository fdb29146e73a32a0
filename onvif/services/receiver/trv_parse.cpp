// Reply parsers of the receiver service.
#include "onvif/services/receiver/trv_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

// Fills receiver records from reply elements, each parser handing nested elements to the next:
// receiver, configuration, stream setup. Absent elements are not reported; they leave their fields
// as the caller set them.
int parse_StreamSetup(XMLN* node, onvif_StreamSetup* setup)
{
    VX_CHILD_ENUM(node, "Stream", setup->Stream, StreamType);
    XMLN* transport = xml_node_soap_get(node, "Transport");
    // Protocol sits one level deeper in the XML but is stored flat in the setup record.
    if (transport)
        VX_CHILD_ENUM(transport, "Protocol", setup->Protocol, TransportProtocol);
    return 1;
}

int parse_ReceiverConfiguration(XMLN* node, onvif_ReceiverConfiguration* cfg)
{
    VX_CHILD_ENUM(node, "Mode", cfg->Mode, ReceiverMode);
    VX_CHILD_TEXT(node, "MediaUri", cfg->MediaUri);
    onvif_child_into(node, "StreamSetup", parse_StreamSetup, &cfg->StreamSetup);
    return 1;
}

int parse_Receiver(XMLN* node, onvif_Receiver* receiver)
{
    VX_CHILD_TEXT(node, "Token", receiver->Token);
    onvif_child_into(node, "Configuration", parse_ReceiverConfiguration, &receiver->Configuration);
    return 1;
}

// Separate from the receiver record: it tells the connection state and whether the receiver was
// created automatically.
int parse_ReceiverStateInformation(XMLN* node, onvif_ReceiverStateInformation* state)
{
    VX_CHILD_ENUM(node, "State", state->State, ReceiverState);
    VX_CHILD_BOOL(node, "AutoCreated", state->AutoCreated);
    return 1;
}

ONVIF_CHILD_PARSER(trv, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_ReceiverServiceCapabilities))
ONVIF_RUN_PARSER(trv, GetReceivers, "Receivers", Receivers, Receiver, parse_Receiver)
ONVIF_CHILD_PARSER(trv, GetReceiver, "Receiver", ONVIF_INTO_RECORD(parse_Receiver))

int parse_trv_CreateReceiver(XMLN* p_node, trv_CreateReceiver_RES* p_res)
{
    // The create reply also carries a Receiver element, so the get parser does the work; this
    // compiles only while both reply records are the same type.
    return parse_trv_GetReceiver(p_node, p_res);
}

ONVIF_CHILD_PARSER(trv, GetReceiverState, "ReceiverState", ONVIF_INTO_RECORD(parse_ReceiverStateInformation))
