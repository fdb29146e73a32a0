// Notification receiver: WS-BaseNotification Notify requests (SOAP 1.2 over
// HTTP/1.1) on the consumer paths issued to subscribed cameras.
#include "onvif/events/onvif_event_receiver.h"

#include "base/sys_log.h"
#include "base/xml_parser.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_consumer.h"
#include "onvif/services/events/tev_parse.h"

#include <cstdio>
#include <cstring>

namespace {

// Answers HTTP requests on the notification servers and turns valid Notify messages into calls of
// the application's callback. A request passes checks of its target, its method, its body and its
// SOAP structure in that order, and the first one that fails decides the status. The parsed tree
// lives only until the request is processed, while the message list built from it is handed over
// to the delivery code.
constexpr int kTargetMax = 512;

struct StatusText {
    int status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {200, "OK"},
    {400, "Bad Request"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
};

} // namespace

const char* onvif_event_status_text(int status)
{
    for (const StatusText& s : kStatusTexts)
        if (s.status == status)
            return s.text;
    return "Error";
}

// The message is freed after the reply and the client last, because processing needs the message
// and sending needs the client. Without a message nothing is sent and only the client is released.
int onvif_event_http_cb(http_client* client, HTTPMSG* msg, void* user)
{
    (void)user;
    if (msg != nullptr) {
        int status = onvif_event_http_process(client, msg);
        http_srv_cln_tx_status(client, status, onvif_event_status_text(status));
        http_free_msg(msg);
    }
    http_free_used_cln(client->server, client);
    return 1;
}

// The path is checked before the method, so a GET on an unknown path gets 404 and only one on a
// live path gets 405.
int onvif_event_http_process(http_client* client, HTTPMSG* msg)
{
    (void)client;
    char target[kTargetMax];
    if (!http_get_headline_uri(msg, target, sizeof(target)) || !onvif_consumer_accepts(target)) {
        log_ios_print(LL_WARN, "%s, request for an unknown consumer path refused\r\n", "onvif_event_http_process");
        return 404;
    }
    if (msg->code != HTTP_MT_POST)
        return 405;
    char* body = http_get_ctt(msg);
    if (body == nullptr || msg->ctt_len <= 0) {
        log_ios_print(LL_ERROR, "%s, http_get_ctt ret null!!!\r\n", "onvif_event_http_process");
        return 400;
    }
    XMLN* root = xxx_hxml_parse(body, msg->ctt_len);
    if (root == nullptr || root->name == nullptr) {
        log_ios_print(LL_ERROR, "%s, xxx_hxml_parse ret null!!!\r\n", "onvif_event_http_process");
        // A root without a name is still an allocated tree and has to be freed.
        if (root)
            xml_node_del(root);
        return 400;
    }
    // Stays 400 unless the first child of Body is a Notify; later children are not looked at.
    int status = 400;
    XMLN* first = nullptr;
    XMLN* soap_body = nullptr;
    if (soap_strcmp(root->name, "Envelope") != 0) {
        log_ios_print(LL_ERROR, "%s, node name[%s] != [s:Envelope]!!!\r\n", "onvif_event_http_process", root->name);
    } else if ((soap_body = xml_node_soap_get(root, "Body")) == nullptr) {
        log_ios_print(LL_ERROR, "%s, xml_node_soap_get[s:Body] ret null!!!\r\n", "onvif_event_http_process");
    } else if ((first = soap_body->first_child) == nullptr) {
        log_ios_print(LL_ERROR, "%s, body first child node is null!!!\r\n", "onvif_event_http_process");
    } else if (first->name == nullptr) {
        log_ios_print(LL_ERROR, "%s, body first child node name is null!!!\r\n", "onvif_event_http_process");
    } else {
        log_ios_print(LL_DEBUG, "%s, body first child node name[%s].\r\n", "onvif_event_http_process", first->name);
        if (soap_strcmp(first->name, "Notify") == 0) {
            // Must run before the tree is deleted, as first points into it. The answer is 200 even
            // when no callback is registered, because delivery reports nothing back.
            onvif_event_notify(nullptr, msg, first);
            status = 200;
        }
    }
    xml_node_del(root);
    return status;
}

void onvif_event_notify(void* ignored, HTTPMSG* msg, XMLN* notify)
{
    (void)ignored;
    Notify_REQ req;
    // Zeroing gives an empty PostUri when the request line has no rest, and a null list for the
    // parser to fill.
    memset(&req, 0, sizeof(req));
    if (msg->start_rest)
        snprintf(req.PostUri, sizeof(req.PostUri), "%s", msg->start_rest);
    // The list is not checked before delivery, so a callback has to cope with a null MessageList.
    parse_NotifyMessage(notify, &req.MessageList);
    onvif_event_deliver(&req);
}
