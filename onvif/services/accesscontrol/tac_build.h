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
int build_tac_GetAccessPointInfoList_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                         tac_GetAccessPointInfoList_REQ* req);
int build_tac_GetAccessPointList_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAccessPointList_REQ* req);
int build_tac_GetAreaInfoList_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAreaInfoList_REQ* req);
int build_tac_GetAreaList_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAreaList_REQ* req);
// Token lists: one Token per slot that is not empty.
int build_tac_GetAccessPointInfo_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAccessPointInfo_REQ* req);
int build_tac_GetAccessPoints_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAccessPoints_REQ* req);
int build_tac_GetAreaInfo_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAreaInfo_REQ* req);
int build_tac_GetAreas_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAreas_REQ* req);
// The access point element; AuthenticationProfileToken when its flag (bit 0) is set.
int build_tac_CreateAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_CreateAccessPoint_REQ* req);
int build_tac_SetAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_SetAccessPoint_REQ* req);
int build_tac_ModifyAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_ModifyAccessPoint_REQ* req);
int build_tac_CreateArea_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_CreateArea_REQ* req);
int build_tac_SetArea_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_SetArea_REQ* req);
int build_tac_ModifyArea_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_ModifyArea_REQ* req);
int build_tac_DeleteAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_DeleteAccessPoint_REQ* req);
int build_tac_DeleteArea_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_DeleteArea_REQ* req);
int build_tac_GetAccessPointState_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_GetAccessPointState_REQ* req);
int build_tac_EnableAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_EnableAccessPoint_REQ* req);
int build_tac_DisableAccessPoint_xml(char* buf, int size, ONVIF_DEVICE* dev, tac_DisableAccessPoint_REQ* req);
