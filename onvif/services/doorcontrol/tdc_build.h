// Request bodies of the door control service operations and the door element
// writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/doorcontrol/tdc_req.h"

// Name, Description and the fourteen capabilities.
int build_DoorInfo_xml(ONVIF_OUT* out, const onvif_DoorInfo* info);
// ReleaseTime and OpenTime, then the optional times (seconds as "PT%uS").
int build_Timings_xml(ONVIF_OUT* out, const onvif_Timings* timings);
// The door info body, DoorType and Timings.
int build_Door_xml(ONVIF_OUT* out, const onvif_Door* door);

// The paged reads accept a null request (the bare element) and send Limit only
// when it is given.
int build_tdc_GetDoorInfoList_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_GetDoorInfoList_REQ* req);
int build_tdc_GetDoorList_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_GetDoorList_REQ* req);
// Token lists: one Token per slot that is not empty.
int build_tdc_GetDoorInfo_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_GetDoorInfo_REQ* req);
int build_tdc_GetDoors_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_GetDoors_REQ* req);
int build_tdc_GetDoorState_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_GetDoorState_REQ* req);
int build_tdc_AccessDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_AccessDoor_REQ* req);
int build_tdc_LockDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_LockDoor_REQ* req);
int build_tdc_UnlockDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_UnlockDoor_REQ* req);
int build_tdc_DoubleLockDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_DoubleLockDoor_REQ* req);
int build_tdc_BlockDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_BlockDoor_REQ* req);
int build_tdc_LockDownDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_LockDownDoor_REQ* req);
int build_tdc_LockDownReleaseDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_LockDownReleaseDoor_REQ* req);
int build_tdc_LockOpenDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_LockOpenDoor_REQ* req);
int build_tdc_LockOpenReleaseDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_LockOpenReleaseDoor_REQ* req);
int build_tdc_CreateDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_CreateDoor_REQ* req);
int build_tdc_SetDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_SetDoor_REQ* req);
int build_tdc_ModifyDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_ModifyDoor_REQ* req);
int build_tdc_DeleteDoor_xml(char* buf, int size, ONVIF_DEVICE* dev, tdc_DeleteDoor_REQ* req);
