// Request body builders of the search service. Every builder writes at buf,
// never more than size characters with the NUL, and returns the length written,
// or -1 when the text does not fit or the request record is missing. The scope
// and filters are the recording service's writers (trc_build.h).
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/search/tse_req.h"

// The operation builders of every row whose body is built, declared from
// the table: build_tse_<Op>_xml(buf, size, device, tse_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tse.def"
#undef ONVIF_OP
