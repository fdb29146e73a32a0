// Request records of the access control service operations (tac_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_access_types.h"

// The paged reads accept no record at all and then send the bare element.
typedef onvif_PageRequest tac_GetAccessPointInfoList_REQ;
typedef onvif_PageRequest tac_GetAccessPointList_REQ;
typedef onvif_PageRequest tac_GetAreaInfoList_REQ;
typedef onvif_PageRequest tac_GetAreaList_REQ;

typedef onvif_TokenSlots tac_GetAccessPointInfo_REQ;
typedef onvif_TokenSlots tac_GetAccessPoints_REQ;
typedef onvif_TokenSlots tac_GetAreaInfo_REQ;
typedef onvif_TokenSlots tac_GetAreas_REQ;

typedef onvif_AccessPoint tac_CreateAccessPoint_REQ;
typedef tac_CreateAccessPoint_REQ tac_SetAccessPoint_REQ;
typedef tac_CreateAccessPoint_REQ tac_ModifyAccessPoint_REQ;

typedef onvif_AreaInfo tac_CreateArea_REQ;
typedef tac_CreateArea_REQ tac_SetArea_REQ;
typedef tac_CreateArea_REQ tac_ModifyArea_REQ;

typedef struct {
    char Token[100];
} tac_DeleteAccessPoint_REQ;
typedef tac_DeleteAccessPoint_REQ tac_DeleteArea_REQ;
typedef tac_DeleteAccessPoint_REQ tac_GetAccessPointState_REQ;
typedef tac_DeleteAccessPoint_REQ tac_EnableAccessPoint_REQ;
typedef tac_DeleteAccessPoint_REQ tac_DisableAccessPoint_REQ;
