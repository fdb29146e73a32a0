// Request bodies of the imaging service operations and the writers of the
// imaging settings and focus move elements.
//
// Every builder writes into p_buf (mlen bytes, NUL included) and returns the
// length written, or -1 when the body does not fit or the request record is
// missing; it never writes past mlen. p_dev is not read (null). Tokens are
// escaped for XML.
#pragma once

#include "onvif/services/imaging/img_req.h"
#include "onvif/model/onvif_device.h"
#include "onvif/core/onvif_out.h"

// Element writers: append the children of their element to out; 1, or 0 once
// the body has overflowed.
int build_BacklightCompensation_xml(ONVIF_OUT* out, const onvif_BacklightCompensation* blc);
int build_Exposure_xml(ONVIF_OUT* out, const onvif_Exposure* exposure);
int build_FocusConfiguration_xml(ONVIF_OUT* out, const onvif_FocusConfiguration* focus);
int build_WideDynamicRange_xml(ONVIF_OUT* out, const onvif_WideDynamicRange* wdr);
int build_WhiteBalance_xml(ONVIF_OUT* out, const onvif_WhiteBalance* wb);
int build_ImagingSettings_xml(ONVIF_OUT* out, const onvif_ImagingSettings* settings);
int build_FocusMove_xml(ONVIF_OUT* out, const onvif_FocusMove* move);

int build_img_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
// The operation builders of every row whose body is built, declared from
// the table: build_img_<Op>_xml(buf, size, device, img_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_img.def"
#undef ONVIF_OP
