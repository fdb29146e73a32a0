// Reply dispatch of the ONVIF operations: finds the operation's <Op>Response in
// the SOAP Body and, for parsed operations, runs the bound parser.
#pragma once

#include "base/xml_node.h"
#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

// The reply handler of action on body: 1 when the response element is there
// (and, for a parsed operation given a reply record, its parser accepted it);
// 0 otherwise, for an operation not bound in this build, and for numbers
// outside 1 to 408. device is not used. A null reply is only checked.
int onvif_rly_handler(XMLN* body, eOnvifAction action, ONVIF_DEVICE* device, void* reply);

// Whether action is bound (its body and reply handling exist in this build).
int onvif_op_available(eOnvifAction action);
