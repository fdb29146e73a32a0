// Reply records of the receiver service operations (trv_<Op>_RES).
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

// Gives receiver operations their reply types: an alias where one model record is the whole reply,
// as GetReceiver and CreateReceiver share onvif_Receiver, and a list head for GetReceivers.
typedef onvif_ReceiverCapabilities trv_GetServiceCapabilities_RES;

typedef struct {
    _ReceiverList* Receivers;
} trv_GetReceivers_RES;

typedef onvif_Receiver trv_GetReceiver_RES;
typedef onvif_Receiver trv_CreateReceiver_RES;

typedef struct {
    onvif_ReceiverState State;
    uint8_t AutoCreated;
} onvif_ReceiverStateInformation;
typedef onvif_ReceiverStateInformation trv_GetReceiverState_RES;
