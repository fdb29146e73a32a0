// Request bodies of the events service: Subscribe, CreatePullPointSubscription,
// Seek and the event filter they share (WS-BaseNotification, ONVIF events).
#include "onvif/services/events/tev_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/model/onvif_util.h"

namespace {

// Bounds a count from the caller's record before it serves as a loop limit over arrays of five
// entries: -1 becomes 0 and 7 becomes 5.
int clamp_count(int32_t n)
{
    return n < 0 ? 0 : (n > ONVIF_EVENT_FILTER_MAX ? ONVIF_EVENT_FILTER_MAX : n);
}

// The dialect and the expression pass through the URI and text writers, while elem is printed as
// it stands, so it must be a fixed element name. A count of 0 writes nothing.
void put_expressions(ONVIF_OUT* out, const char* elem, const onvif_FilterExpression* e, int count)
{
    for (int i = 0; i < count; i++) {
        onvif_out_printf(out, "<wsnt:%s dialect=\"", elem);
        onvif_out_uri(out, e[i].Dialect);
        onvif_out_printf(out, "\">");
        onvif_out_text(out, e[i].Expression);
        onvif_out_printf(out, "</wsnt:%s>", elem);
    }
}

void put_filter(ONVIF_OUT* out, const onvif_EventFilter* f)
{
    put_expressions(out, "TopicExpression", f->TopicExpression, clamp_count(f->TopicExpressionCount));
    put_expressions(out, "MessageContent", f->MessageContent, clamp_count(f->MessageContentCount));
}

} // namespace

// A null record is no error here: nothing is written, whereas the operation builders below return
// -1 for it.
int build_EventFilter_xml(char* p_buf, int mlen, onvif_EventFilter* p_req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, p_buf, mlen);
    if (p_req)
        put_filter(&out, p_req);
    return onvif_out_result(&out);
}

int build_tev_Subscribe_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tev_Subscribe_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    ONVIF_OUT out;
    onvif_out_init(&out, p_buf, mlen);
    onvif_out_printf(&out, "<wsnt:Subscribe><wsnt:ConsumerReference><wsa:Address>");
    onvif_out_uri(&out, p_req->ConsumerReference);
    onvif_out_printf(&out, "</wsa:Address></wsnt:ConsumerReference>");
    // put_filter writes only the expressions, so the enclosing element is added here and left out
    // altogether when the flag is clear.
    if (p_req->FilterFlag) {
        onvif_out_printf(&out, "<tev:Filter>");
        put_filter(&out, &p_req->Filter);
        onvif_out_printf(&out, "</tev:Filter>");
    }
    // The time is sent as an XML duration in whole seconds: 60 becomes PT60S.
    onvif_out_printf(&out, "<wsnt:InitialTerminationTime>PT%dS</wsnt:InitialTerminationTime>",
        p_req->InitialTerminationTime);
    onvif_out_printf(&out, "</wsnt:Subscribe>");
    return onvif_out_result(&out);
}

namespace {

// Writes only the content of the operation; the CreatePullPointSubscription element itself is not
// written here.
void w_create_pull_point_subscription(ONVIF_OUT* o, const tev_CreatePullPointSubscription_REQ* r)
{
    if (r->FilterFlag) {
        onvif_out_printf(o, "<tev:Filter>");
        put_filter(o, &r->Filter);
        onvif_out_printf(o, "</tev:Filter>");
    }
    onvif_out_printf(o, "<tev:InitialTerminationTime>PT%dS</tev:InitialTerminationTime>",
        r->InitialTerminationTime);
}

} // namespace

ONVIF_BODY_ROW(tev, CreatePullPointSubscription, w_create_pull_point_subscription)

int build_tev_Seek_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tev_Seek_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    char utc[64] = "";
    // The trailing Z marks the time as UTC. A four-digit year gives 20 characters, which fit
    // easily in the 64, and the empty initial value keeps utc a valid string beforehand.
    onvif_format_datetime_str(p_req->UtcTime, 1, "%Y-%m-%dT%H:%M:%SZ", utc, sizeof(utc));
    ONVIF_OUT out;
    onvif_out_init(&out, p_buf, mlen);
    onvif_out_printf(&out, "<tev:Seek><tev:UtcTime>%s</tev:UtcTime><tev:Reverse>%s</tev:Reverse></tev:Seek>",
        utc, p_req->Reverse ? "true" : "false");
    return onvif_out_result(&out);
}
