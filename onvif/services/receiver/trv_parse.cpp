// Reply parsers of the receiver service.
#include "onvif/services/receiver/trv_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/tds_parse_svc.h"

int parse_StreamSetup(XMLN* node, onvif_StreamSetup* setup)
{
    VX_CHILD_ENUM(node, "Stream", setup->Stream, StreamType);
    XMLN* transport = xml_node_soap_get(node, "Transport");
    if (transport)
        VX_CHILD_ENUM(transport, "Protocol", setup->Protocol, TransportProtocol);
    return 1;
}

int parse_ReceiverConfiguration(XMLN* node, onvif_ReceiverConfiguration* cfg)
{
    VX_CHILD_ENUM(node, "Mode", cfg->Mode, ReceiverMode);
    VX_CHILD_TEXT(node, "MediaUri", cfg->MediaUri);
    XMLN* setup = xml_node_soap_get(node, "StreamSetup");
    if (setup)
        parse_StreamSetup(setup, &cfg->StreamSetup);
    return 1;
}

int parse_Receiver(XMLN* node, onvif_Receiver* receiver)
{
    VX_CHILD_TEXT(node, "Token", receiver->Token);
    XMLN* cfg = xml_node_soap_get(node, "Configuration");
    if (cfg)
        parse_ReceiverConfiguration(cfg, &receiver->Configuration);
    return 1;
}

int parse_ReceiverStateInformation(XMLN* node, onvif_ReceiverStateInformation* state)
{
    VX_CHILD_ENUM(node, "State", state->State, ReceiverState);
    VX_CHILD_BOOL(node, "AutoCreated", state->AutoCreated);
    return 1;
}

int parse_trv_GetServiceCapabilities(XMLN* p_node, trv_GetServiceCapabilities_RES* p_res)
{
    XMLN* caps = xml_node_soap_get(p_node, "Capabilities");
    if (caps)
        parse_ReceiverServiceCapabilities(caps, p_res);
    return p_res->support;
}

int parse_trv_GetReceivers(XMLN* p_node, trv_GetReceivers_RES* p_res)
{
    VX_FOR_RUN(r, p_node, "Receivers")
    {
        _ReceiverList* item = onvif_add_Receiver(&p_res->Receivers);
        if (item)
            parse_Receiver(r, &item->Receiver);
    }
    return 1;
}

int parse_trv_GetReceiver(XMLN* p_node, trv_GetReceiver_RES* p_res)
{
    XMLN* r = xml_node_soap_get(p_node, "Receiver");
    if (r)
        parse_Receiver(r, p_res);
    return 1;
}

int parse_trv_CreateReceiver(XMLN* p_node, trv_CreateReceiver_RES* p_res)
{
    return parse_trv_GetReceiver(p_node, p_res);
}

int parse_trv_GetReceiverState(XMLN* p_node, trv_GetReceiverState_RES* p_res)
{
    XMLN* s = xml_node_soap_get(p_node, "ReceiverState");
    if (s)
        parse_ReceiverStateInformation(s, p_res);
    return 1;
}
