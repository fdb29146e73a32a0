// Request bodies of the PTZ service operations and the writers of the PTZ
// elements (speeds, vectors, configurations, preset tours).
//
// Every builder writes into p_buf (mlen bytes, NUL included) and returns the
// length written, or -1 when the body does not fit or a required request record
// is missing; it never writes past mlen. p_dev is not read (null). Text from the
// records is escaped for XML.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/core/onvif_out.h"
#include "onvif/services/ptz/ptz_req.h"

// Element writers: append to out; 1, or 0 once the body has overflowed.
int build_PTZSpeed_xml(ONVIF_OUT* out, const onvif_PTZSpeed* speed);
int build_PTZVector_xml(ONVIF_OUT* out, const onvif_PTZVector* vector);
int build_PTZConfigurationExtension_xml(ONVIF_OUT* out, const onvif_PTZConfigurationExtension* ext);
int build_PTZConfiguration_xml(ONVIF_OUT* out, const onvif_PTZConfiguration* cfg);
int build_PTZPresetTourSpot_xml(ONVIF_OUT* out, const onvif_PTZPresetTourSpot* spot);
int build_PTZPresetTourStatus_xml(ONVIF_OUT* out, const onvif_PTZPresetTourStatus* status);
int build_PresetTour_xml(ONVIF_OUT* out, const onvif_PresetTour* tour);

int build_ptz_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
int build_ptz_GetNodes_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
// The operation builders of every row whose body is built, declared from
// the table: build_ptz_<Op>_xml(buf, size, device, ptz_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_ptz.def"
#undef ONVIF_OP

int build_ptz_GetConfigurations_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
