// Request bodies of the events service operations that carry a request record.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/events/tev_req.h"

// The filter body (topic expressions, then message contents); the length written,
// or -1 when it does not fit in size. Counts beyond 5 are taken as 5.
int build_EventFilter_xml(char* p_buf, int mlen, onvif_EventFilter* p_req);

// The operation builders of every row whose body is built, declared from
// the table: build_tev_<Op>_xml(buf, size, device, tev_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tev.def"
#undef ONVIF_OP
