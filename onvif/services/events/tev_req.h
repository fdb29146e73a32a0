// Request records of the events service operations (the subscription bodies the
// envelope writes itself take their records from onvif_op_reqs.h).
#pragma once

#include "onvif/core/onvif_op_reqs.h"

#include <cstdint>
#include <ctime>

#define ONVIF_EVENT_FILTER_MAX 5

typedef struct {
    char Dialect[128];
    char Expression[256];
} onvif_FilterExpression;

// Entries 0 .. count-1 are used; counts outside 0 .. 5 are clamped when written.
typedef struct {
    int32_t TopicExpressionCount;
    int32_t MessageContentCount;
    onvif_FilterExpression TopicExpression[ONVIF_EVENT_FILTER_MAX];
    onvif_FilterExpression MessageContent[ONVIF_EVENT_FILTER_MAX];
} onvif_EventFilter;

typedef struct {
    uint32_t FilterFlag : 1;
    uint32_t Reserved : 31;
    char ConsumerReference[256]; // where the client receives notifications
    int32_t InitialTerminationTime; // seconds
    onvif_EventFilter Filter;
} tev_Subscribe_REQ;

typedef struct {
    uint32_t FilterFlag : 1;
    uint32_t Reserved : 31;
    int32_t InitialTerminationTime; // seconds
    onvif_EventFilter Filter;
} tev_CreatePullPointSubscription_REQ;

typedef struct {
    time_t UtcTime;
    uint8_t Reverse;
} tev_Seek_REQ;
