// Request body builders of the device service: capabilities, users, time,
// scopes and system operations.
//
// Each build_tds_<Op>_xml writes the operation element with its children at buf
// (size bytes, NUL included) and returns its length, or -1 when the body does
// not fit, a required request is missing or the request cannot be sent as it
// stands (the reason is logged). The device argument is not read. Operations
// whose body has no children have no builder: their body is "<tds:<Op> />".
// Texts go through the XML text escaper.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/device/tds_req.h"

// Element writers: the children named, into buf; the length or -1.
int build_User_xml(char* buf, int size, const onvif_User* user);
int build_RemoteUser_xml(char* buf, int size, const onvif_RemoteUser* user);
int build_DateTime_xml(char* buf, int size, const onvif_DateTime* dt);

// Capabilities, users, time, scopes and system (null optional requests send
// the defaults: Category "All", IncludeCapability "false", "Soft", "System").
// The operation builders of every row whose body is built, declared from
// the table: build_tds_<Op>_xml(buf, size, device, tds_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tds.def"
#undef ONVIF_OP
