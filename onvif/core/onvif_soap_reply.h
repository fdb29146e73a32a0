// Reading one SOAP reply into an operation's result, for the direct HTTP route
// and the remote-device route alike: the reply's HTTP status and body in; the
// reply record and the device's error code, authentication flag and fault out.
#pragma once

#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

// The route a reply came by. The routes read statuses and faults differently:
// - Direct: the status is not examined (a 401 has been answered before); only an
//   authentication fault ends the call, any other fault reaches the reply handler
//   and is refused there (-8).
// - Remote: 400 to 599 fails the call (-9) with the status as the reason; no
//   status is no reply (-1); every SOAP fault ends the call (-9, its own reason);
//   the reply handler is reached only with status 200.
enum class OnvifRoute { Direct, Remote };

// One reply as a route hands it over.
struct OnvifSoapReply {
    OnvifRoute route;
    int status;       // HTTP status; 0 when the remote route got no reply
    char* text;       // body followed by a NUL, parsed in place; may be null
    int length;       // body length in bytes
    const char* host; // where the reply came from, for the log
    int port;
};

// Reads in as the reply of action: 1 when the operation's reply handler took it
// (reply filled), else 0 with the device's errCode, authFailed and fault telling
// why. Expects the call's errCode, authFailed and fault cleared.
int onvif_read_soap_reply(const OnvifSoapReply& in, eOnvifAction action, ONVIF_DEVICE* device, void* reply);
