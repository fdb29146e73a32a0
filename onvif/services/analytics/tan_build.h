// Request bodies of the analytics service operations.
//
// Every builder writes into p_buf (mlen bytes, NUL included) and returns the
// length written, or -1 when the body does not fit or the request record is
// missing; it never writes past mlen. p_dev is not read (null). Names, tokens
// and types are escaped for XML.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/analytics/tan_req.h"

int build_tan_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
int build_tan_GetSupportedRules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_GetSupportedRules_REQ* p_req);
// Writes the first RuleNameCount names (at most the 10 of the array).
int build_tan_DeleteRules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tan_DeleteRules_REQ* p_req);
int build_tan_GetRules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tan_GetRules_REQ* p_req);
// Writes the first AnalyticsModuleNameCount names (at most the 10 of the array).
int build_tan_DeleteAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_DeleteAnalyticsModules_REQ* p_req);
int build_tan_GetAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_GetAnalyticsModules_REQ* p_req);
int build_tan_GetSupportedAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_GetSupportedAnalyticsModules_REQ* p_req);
int build_tan_GetRuleOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tan_GetRuleOptions_REQ* p_req);
int build_tan_GetAnalyticsModuleOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_GetAnalyticsModuleOptions_REQ* p_req);
// Rules and modules are written per list node, in list order, each with its
// Name and Type, its extra attribute (raw) when set, and its parameters; an
// empty list gives only the configuration token.
int build_tan_CreateRules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tan_CreateRules_REQ* p_req);
int build_tan_ModifyRules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tan_ModifyRules_REQ* p_req);
int build_tan_CreateAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_CreateAnalyticsModules_REQ* p_req);
int build_tan_ModifyAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_ModifyAnalyticsModules_REQ* p_req);
int build_tan_GetSupportedMetadata_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    tan_GetSupportedMetadata_REQ* p_req);
