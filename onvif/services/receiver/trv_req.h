// Request records of the receiver service operations (trv_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_access_types.h"

// Carries the parameters of the receiver operations, with a receiver addressed by a token of up to
// 99 characters; creating one needs only a configuration, as its token comes back in the reply.
typedef struct {
    char ReceiverToken[100];
} trv_GetReceiver_REQ;
typedef trv_GetReceiver_REQ trv_DeleteReceiver_REQ;
typedef trv_GetReceiver_REQ trv_GetReceiverState_REQ;

typedef struct {
    onvif_ReceiverConfiguration Configuration;
} trv_CreateReceiver_REQ;

typedef struct {
    char ReceiverToken[100];
    onvif_ReceiverConfiguration Configuration;
} trv_ConfigureReceiver_REQ;

typedef struct {
    char ReceiverToken[100];
    onvif_ReceiverMode Mode;
} trv_SetReceiverMode_REQ;
