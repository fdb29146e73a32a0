// Request bodies of the analytics service operations.
//
// Every builder writes into p_buf (mlen bytes, NUL included) and returns the
// length written, or -1 when the body does not fit or the request record is
// missing; it never writes past mlen. p_dev is not read (null). Names, tokens
// and types are escaped for XML.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/analytics/tan_req.h"

int build_tan_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
// The operation builders of every row whose body is built, declared from
// the table: build_tan_<Op>_xml(buf, size, device, tan_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tan.def"
#undef ONVIF_OP
// DeleteRules: writes the first RuleNameCount names (at most the 10 of the array).
// DeleteAnalyticsModules: writes the first AnalyticsModuleNameCount names (at most the 10 of the array).
// Rules and modules are written per list node, in list order, each with its
// Name and Type, its extra attribute (raw) when set, and its parameters; an
// empty list gives only the configuration token.
