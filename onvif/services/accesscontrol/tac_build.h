// Request bodies of the access control service operations and the access
// point and area element writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/accesscontrol/tac_req.h"

// The access point body: Name, Description, AreaFrom, AreaTo, EntityType (with
// EntityTypeAttributes written raw inside its start tag), Entity, Capabilities.
int build_AccessPointInfo_xml(ONVIF_OUT* out, const onvif_AccessPointInfo* info);
// Name and Description of an area.
int build_AreaInfo_xml(ONVIF_OUT* out, const onvif_AreaInfo* area);

// The paged reads accept a null request (the bare element) and send Limit only
// when it is given.
// The operation builders of every row whose body is built, declared from
// the table: build_tac_<Op>_xml(buf, size, device, tac_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tac.def"
#undef ONVIF_OP
// Token lists: one Token per slot that is not empty.
// CreateAccessPoint: the access point element; AuthenticationProfileToken when its flag (bit 0) is set.
