// One reading of a SOAP reply for both transport routes: screening by route,
// XML parse, SOAP Body, fault, then the operation's reply handler.
#include "onvif/core/onvif_soap_reply.h"

#include "base/sys_log.h"
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/core/onvif_dispatch.h"
#include "onvif/core/onvif_error.h"
#include "onvif/model/onvif_parse_common.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct TreeDeleter {
    void operator()(XMLN* n) const { xml_node_del(n); }
};
using Tree = std::unique_ptr<XMLN, TreeDeleter>;

// The Subcode after its last colon names an authentication fault.
bool is_auth_subcode(const char* subcode)
{
    const char* colon = strrchr(subcode, ':');
    const char* local = colon ? colon + 1 : subcode;
    return strcmp(local, "NotAuthorized") == 0 || strcmp(local, "FailedAuthentication") == 0;
}

bool looks_like_html(const char* text, int len)
{
    static const char* const marks[] = {"<html", "<HTML", "<!DOCTYPE html", "<head>"};
    for (const char* m : marks)
        if (memmem(text, size_t(len), m, strlen(m)) != nullptr)
            return true;
    return false;
}

// A body worth parsing from a camera on the LAN; false with the code set.
bool screen_direct(const OnvifSoapReply& in, ONVIF_DEVICE* device)
{
    if (in.text == nullptr || in.length <= 0) {
        device->errCode = ONVIF_ERR_NULL_CONTENT;
        return false;
    }
    if (looks_like_html(in.text, in.length)) {
        log_ios_print(LL_WARN, "[ONVIF] Non-ONVIF device responded with HTML (%s:%d)\n", in.host, in.port);
        device->errCode = ONVIF_ERR_PARSE;
        return false;
    }
    return true;
}

// A body worth parsing from the bridge; false with the code set. An error status
// stays the failure even when an envelope follows, unless a fault replaces it.
bool screen_remote(const OnvifSoapReply& in, ONVIF_DEVICE* device)
{
    const bool has_envelope = in.text != nullptr && strstr(in.text, "Envelope") != nullptr;
    if (in.status >= 400 && in.status <= 599) {
        device->errCode = ONVIF_ERR_AUTH_FAULT;
        if (in.status == 401 || in.status == 403)
            device->authFailed = 1;
        snprintf(device->fault.Reason, sizeof(device->fault.Reason), "ONVIF request failed (HTTP %d).", in.status);
        if (in.length < 1 || !has_envelope)
            return false;
    } else if (in.length <= 0 && in.status == 0) {
        log_ios_print(LL_WARN, "[P2P] Bridge timeout/no response\n");
        device->errCode = ONVIF_ERR_CONNECT;
        return false;
    }
    if (in.length < 20 || !has_envelope) {
        log_ios_print(LL_WARN, "[P2P] Invalid SOAP response\n");
        device->errCode = ONVIF_ERR_PARSE;
        return false;
    }
    return true;
}

// Reading failures past the screening are logged on the remote route only.
void remote_error(const OnvifSoapReply& in, const char* text)
{
    if (in.route == OnvifRoute::Remote)
        log_ios_print(LL_ERROR, "%s", text);
}

} // namespace

int onvif_read_soap_reply(const OnvifSoapReply& in, eOnvifAction action, ONVIF_DEVICE* device, void* reply)
{
    const bool remote = in.route == OnvifRoute::Remote;
    if (!(remote ? screen_remote(in, device) : screen_direct(in, device)))
        return 0;
    Tree root(xxx_hxml_parse(in.text, in.length));
    if (!root || root->name == nullptr) {
        remote_error(in, "[P2P] XML parse failed\n");
        device->errCode = ONVIF_ERR_PARSE;
        return 0;
    }
    XMLN* body = xml_node_soap_get(root.get(), "s:Body");
    if (body == nullptr) {
        remote_error(in, "[P2P] No SOAP body\n");
        device->errCode = ONVIF_ERR_PARSE;
        return 0;
    }
    onvif_Fault fault;
    memset(&fault, 0, sizeof(fault));
    if (parse_Fault(body, &fault)) {
        // The device's reason for a refusal stays readable in the record; a fault
        // without a reason keeps the status text the screening wrote.
        if (fault.Reason[0] == '\0' && device->fault.Reason[0] != '\0')
            memcpy(fault.Reason, device->fault.Reason, sizeof(fault.Reason));
        device->fault = fault;
        const bool auth = is_auth_subcode(fault.Subcode);
        if (auth)
            device->authFailed = 1;
        if (auth || remote) {
            device->errCode = ONVIF_ERR_AUTH_FAULT;
            return 0;
        }
    }
    if (remote && in.status != 200) {
        // Neither a fault nor a success: refused as by the reply handler.
        device->errCode = ONVIF_ERR_HANDLE;
        return 0;
    }
    if (!onvif_rly_handler(body, action, device, reply)) {
        remote_error(in, "[P2P] onvif_rly_handler failed\n");
        device->errCode = ONVIF_ERR_HANDLE;
        return 0;
    }
    return 1;
}
