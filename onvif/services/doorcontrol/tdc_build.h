// Request bodies of the door control service operations and the door element
// writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/doorcontrol/tdc_req.h"

// Name, Description and the fourteen capabilities.
int build_DoorInfo_xml(ONVIF_OUT* out, const onvif_DoorInfo* info);
// ReleaseTime and OpenTime, then the optional times (seconds as "PT%uS").
int build_Timings_xml(ONVIF_OUT* out, const onvif_Timings* timings);
// The door info body, DoorType and Timings.
int build_Door_xml(ONVIF_OUT* out, const onvif_Door* door);

// The paged reads accept a null request (the bare element) and send Limit only
// when it is given.
// The operation builders of every row whose body is built, declared from
// the table: build_tdc_<Op>_xml(buf, size, device, tdc_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tdc.def"
#undef ONVIF_OP
// Token lists: one Token per slot that is not empty.
