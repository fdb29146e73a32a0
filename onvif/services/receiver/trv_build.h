// Request body builders of the receiver service: the length written, or -1 when
// the text does not fit or the request record is missing. The media address is
// written through the XML text writer: an "&amp;" read back from a receiver
// stays as it is and a typed "&" is escaped.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/receiver/trv_req.h"

int build_trv_ReceiverConfiguration_xml(char* buf, int size, const onvif_ReceiverConfiguration* cfg);

// The operation builders of every row whose body is built, declared from
// the table: build_trv_<Op>_xml(buf, size, device, trv_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_trv.def"
#undef ONVIF_OP
