// The SOAP 1.2 request envelope of an ONVIF operation.
#include "onvif/core/onvif_envelope.h"

#include "base/net_addr.h"
#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_out.h"
#include "onvif/core/onvif_wsse.h"
#include "onvif/core/xml_text_writer.h"

#include <cstdio>

namespace {

// Assembles a request as declaration, envelope start tag, header, operation body and closing tags,
// all through one ONVIF_OUT over the caller's buffer. event_to steers the process: it decides
// which header an operation gets, whether its body is written here or by its bound builder, and,
// through onvif_on_subscription, where the request is sent. Results of the single writes are not
// looked at on the way; build_onvif_req_xml tests the overflow flag once at the end and then
// returns either a whole request or an empty text.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Bodies and headers use these prefixes without declaring them again, so a prefix used by a
// service must stand here or the XML is not namespace-well-formed.
const char kEnvelopeStart[] =
    "<s:Envelope"
    " xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\""
    " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""
    " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:tan=\"http://www.onvif.org/ver20/analytics/wsdl\""
    " xmlns:pt=\"http://www.onvif.org/ver10/pacs\""
    " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
    " xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\""
    " xmlns:tse=\"http://www.onvif.org/ver10/search/wsdl\""
    " xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\""
    " xmlns:tac=\"http://www.onvif.org/ver10/accesscontrol/wsdl\""
    " xmlns:tdc=\"http://www.onvif.org/ver10/doorcontrol/wsdl\""
    " xmlns:tth=\"http://www.onvif.org/ver10/thermal/wsdl\""
    " xmlns:tcr=\"http://www.onvif.org/ver10/credential/wsdl\""
    " xmlns:tar=\"http://www.onvif.org/ver10/accessrules/wsdl\""
    " xmlns:tsc=\"http://www.onvif.org/ver10/schedule/wsdl\""
    " xmlns:trv=\"http://www.onvif.org/ver10/receiver/wsdl\""
    " xmlns:tpv=\"http://www.onvif.org/ver10/provisioning/wsdl\""
    " xmlns:ter=\"http://www.onvif.org/ver10/error\""
    " >";

// Where an event operation sends its WS-Addressing header.
enum class EventTo { None, Subscription, EventsAddress };

// Listing an operation under Subscription has three effects: wsa:To becomes the subscription's
// address, the body comes from write_event_body, and onvif_op_call aims the HTTP request at the
// subscription. EventsAddress changes only the header; those operations still take their body from
// their binding.
EventTo event_to(eOnvifAction type)
{
    switch (type) {
    case eTEV_Renew:
    case eTEV_Unsubscribe:
    case eTEV_PauseSubscription:
    case eTEV_ResumeSubscription:
    case eTEV_DestroyPullPoint:
    case eTEV_PullMessages:
    case eTEV_GetMessages:
        return EventTo::Subscription;
    case eTEV_Subscribe:
    case eTEV_CreatePullPointSubscription:
    case eTEV_Seek:
        return EventTo::EventsAddress;
    default:
        return EventTo::None;
    }
}

// A header writer clamps at its room; filling it means it may have been cut.
bool add_header(ONVIF_OUT* out, int n)
{
    // With a room of 100, a length of 98 is the longest accepted; 99 or more is passed on as -1,
    // the value a body builder returns when its text does not fit.
    if (n >= onvif_out_room(out) - 1) {
        onvif_out_advance(out, -1);
        return false;
    }
    return onvif_out_advance(out, n) == 1;
}

bool write_event_header(ONVIF_OUT* out, eOnvifAction type, ONVIF_DEVICE* device)
{
    // Used without a null check: build_onvif_req_xml has already found the operation's info, and
    // both look-ups share the same range and index.
    const ONVIF_ACTION* row = onvif_find_action_by_type(type);
    char to[1024];
    const char* params = nullptr;
    if (event_to(type) == EventTo::Subscription) {
        // The length written is compared with the full escaped length, so an address cut to fit
        // the buffer fails the request instead of naming another subscription.
        if (xml_uri_escape(to, sizeof(to), device->subscriptionAddress) !=
            xml_uri_escaped_len(device->subscriptionAddress))
            return onvif_out_advance(out, -1) == 1;
        params = device->referenceParameters;
    } else {
        // No subscription exists yet or none is addressed, so params stays null and the events
        // service's own address is used.
        char url[512];
        if (onvif_events_address(device, url, sizeof(url)) == 0)
            return onvif_out_advance(out, -1) == 1;
        xml_uri_escape(to, sizeof(to), url);
    }
    int n = build_onvif_req_header_ex(onvif_out_tail(out), onvif_out_room(out), device, to,
        row->action_url, params);
    return add_header(out, n);
}

// Bodies of the subscription operations, written here rather than by a service.
bool write_event_body(ONVIF_OUT* out, eOnvifAction type, void* req)
{
    // The cases must match the Subscription list of event_to. An operation listed there but not
    // here would reach default, and since the caller ignores the result, it would go out with an
    // empty Body.
    switch (type) {
    case eTEV_Renew: {
        // Renew accepts a null record and then asks for 60 seconds, written as the duration PT60S.
        int seconds = req ? static_cast<tev_Renew_REQ*>(req)->TerminationTime : 60;
        return onvif_out_printf(out,
            "<wsnt:Renew><wsnt:TerminationTime>PT%dS</wsnt:TerminationTime></wsnt:Renew>", seconds);
    }
    case eTEV_Unsubscribe:
        return onvif_out_printf(out, "<wsnt:Unsubscribe />");
    case eTEV_PauseSubscription:
        return onvif_out_printf(out, "<tev:PauseSubscription />");
    case eTEV_ResumeSubscription:
        return onvif_out_printf(out, "<tev:ResumeSubscription />");
    case eTEV_DestroyPullPoint:
        return onvif_out_printf(out, "<tev:DestroyPullPoint />");
    case eTEV_PullMessages: {
        // Unlike Renew, this needs a record. A Timeout of 5 and a MessageLimit of 10 give PT5S and
        // 10.
        auto* r = static_cast<tev_PullMessages_REQ*>(req);
        return onvif_out_printf(out,
            "<tev:PullMessages><tev:Timeout>PT%dS</tev:Timeout><tev:MessageLimit>%d</tev:MessageLimit>"
            "</tev:PullMessages>",
            r->Timeout, r->MessageLimit);
    }
    case eTEV_GetMessages: {
        auto* r = static_cast<tev_GetMessages_REQ*>(req);
        return onvif_out_printf(out,
            "<tev:GetMessages><tev:MaximumNumber>%d</tev:MaximumNumber></tev:GetMessages>",
            r->MaximumNumber);
    }
    default:
        return false;
    }
}

bool envelope_body_of(eOnvifAction type)
{
    return event_to(type) == EventTo::Subscription;
}

} // namespace

int onvif_on_subscription(eOnvifAction type)
{
    return event_to(type) == EventTo::Subscription ? 1 : 0;
}

int onvif_events_address(const ONVIF_DEVICE* device, char* buf, int size)
{
    const onvif_XAddr& a = device->Capabilities.Events.XAddr;
    // Formatted apart from the URL because an IPv6 literal needs brackets there, or its colons
    // would run into the port.
    char host[258];
    if (!format_uri_host(a.host, host, sizeof(host), 1))
        return 0;
    // snprintf returns the length the whole text needs, so n >= size means it was cut: a size of
    // 512 takes at most 511 characters. The path follows the port directly and has to bring its
    // own slash.
    int n = snprintf(buf, size_t(size), "%s://%s:%d%s", (a.https & 1) ? "https" : "http", host, a.port, a.path);
    if (n < 0 || n >= size) {
        if (size > 0)
            buf[0] = '\0';
        return 0;
    }
    return n;
}

int build_onvif_req_xml(char* buf, int size, eOnvifAction type, ONVIF_DEVICE* device, void* req)
{
    // Done before the checks, so the early failures below leave an empty text as well.
    if (buf != nullptr && size > 0)
        buf[0] = '\0';
    const ONVIF_OP_INFO* info = onvif_op_info(type);
    const ONVIF_OP_IMPL* impl = onvif_op_impl(type);
    if (info == nullptr || impl == nullptr || device == nullptr || buf == nullptr || size <= 0)
        return -1;
    // Tested before anything is written, since builders of such operations may read req unchecked.
    if (info->req == ONVIF_REQ_REQUIRED && req == nullptr)
        return -1;

    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "%s%s", kDeclaration, kEnvelopeStart);
    // Event operations with a target get a header carrying wsa:To; the rest take the plain one,
    // chosen by operation number.
    if (event_to(type) != EventTo::None)
        write_event_header(&out, type, device);
    else if (!out.overflow)
        add_header(&out, build_onvif_req_header(onvif_out_tail(&out), onvif_out_room(&out), device, nullptr, type));
    onvif_out_printf(&out, "<s:Body>");
    // The order matters: subscription bodies come first, then the bound builder, which gets a null
    // device, and last the empty element made from the service's body prefix and the operation
    // name, such as "<tptz:Name />".
    if (envelope_body_of(type))
        write_event_body(&out, type, req);
    else if (impl->build != nullptr && !out.overflow)
        onvif_out_advance(&out, impl->build(onvif_out_tail(&out), onvif_out_room(&out), nullptr, req));
    else
        onvif_out_printf(&out, "<%s:%s />", onvif_svc_info(info->service)->body_prefix, info->name);
    onvif_out_printf(&out, "</s:Body></s:Envelope>");
    // Catches an overflow from any step above, closing tags included, and drops the partial text.
    if (out.overflow) {
        buf[0] = '\0';
        return -1;
    }
    return out.len;
}
