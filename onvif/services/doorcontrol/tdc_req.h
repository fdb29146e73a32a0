// Request records of the door control service operations (tdc_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_access_types.h"

// The paged reads accept no record at all and then send the bare element.
typedef onvif_PageRequest tdc_GetDoorInfoList_REQ;
typedef onvif_PageRequest tdc_GetDoorList_REQ;

typedef onvif_TokenSlots tdc_GetDoorInfo_REQ;
typedef onvif_TokenSlots tdc_GetDoors_REQ;

typedef struct {
    uint32_t UseExtendedTimeFlag : 1;
    uint32_t AccessTimeFlag : 1;
    uint32_t OpenTooLongTimeFlag : 1;
    uint32_t PreAlarmTimeFlag : 1;
    uint32_t Reserved : 28;
    char Token[100];
    uint8_t UseExtendedTime;
    int32_t AccessTime; // seconds, each
    int32_t OpenTooLongTime;
    int32_t PreAlarmTime;
} tdc_AccessDoor_REQ;

typedef struct {
    char Token[100];
} tdc_GetDoorState_REQ;
typedef tdc_GetDoorState_REQ tdc_LockDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_UnlockDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_DoubleLockDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_BlockDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_LockDownDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_LockDownReleaseDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_LockOpenDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_LockOpenReleaseDoor_REQ;
typedef tdc_GetDoorState_REQ tdc_DeleteDoor_REQ;

typedef onvif_Door tdc_CreateDoor_REQ;
typedef tdc_CreateDoor_REQ tdc_SetDoor_REQ;
typedef tdc_CreateDoor_REQ tdc_ModifyDoor_REQ;
