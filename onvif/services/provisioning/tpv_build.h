// Request body builders of the provisioning service: the length written, or -1
// when the text does not fit or the request record is missing.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/provisioning/tpv_req.h"

// The operation builders of every row whose body is built, declared from
// the table: build_tpv_<Op>_xml(buf, size, device, tpv_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tpv.def"
#undef ONVIF_OP
