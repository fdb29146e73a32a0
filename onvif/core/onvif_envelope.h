// The SOAP 1.2 request envelope of an ONVIF operation: declaration, namespace
// declarations, WS-Security / WS-Addressing header and the operation's body.
#pragma once

#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

// Size of the request buffer the transport gives the builder.
constexpr int ONVIF_REQ_BUF_SIZE = 40960;

// Writes the whole request of operation type into buf (size bytes, NUL
// included) and returns its length. Returns -1, with buf holding an empty
// text, when the number has no row, the operation is not bound in this build,
// a required request record is missing, or the request does not fit in size:
// cut XML is never left behind.
int build_onvif_req_xml(char* buf, int size, eOnvifAction type, ONVIF_DEVICE* device, void* req);

// The events service address as a URL ("http://host:port/path", "https://..."
// for an https address) into buf; its length, or 0 when it does not fit.
int onvif_events_address(const ONVIF_DEVICE* device, char* buf, int size);

// 1 for the operations sent on a subscription (Renew, Unsubscribe, PullMessages
// ...): their wsa:To is the subscription's reference address and they carry its
// reference parameters; 0 for every other operation.
int onvif_on_subscription(eOnvifAction type);
