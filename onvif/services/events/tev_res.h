// Reply records of the events service operations.
#pragma once

#include "onvif/model/onvif_list.h"

#include <cstdint>
#include <ctime>

#define ONVIF_EVENT_PROP_MAX 10

typedef struct {
    char Address[256];             // subscription manager address
    char ReferenceParameters[512]; // every child of ReferenceParameters, as XML text
} tev_Subscribe_RES;

typedef struct {
    char Address[256]; // pull point address
    char ReferenceParameters[512];
    time_t CurrentTime;
    time_t TerminationTime;
} tev_CreatePullPointSubscription_RES;

typedef struct {
    time_t CurrentTime;
    time_t TerminationTime;
    _NotificationMessageList* NotifyMessages; // owned; onvif_free_NotificationMessages
    // In: when MessageLimitFlag is set, at most MessageLimit messages are kept and
    // what a camera sends beyond them is dropped. The PullMessages helper sets both
    // from its limit; a zero-filled record keeps every message.
    uint8_t MessageLimitFlag;
    int32_t MessageLimit;
} tev_PullMessages_RES;

typedef struct {
    _NotificationMessageList* NotifyMessages; // owned; onvif_free_NotificationMessages
} tev_GetMessages_RES;

typedef struct {
    int32_t sizeTopicNamespaceLocation;
    char TopicNamespaceLocation[ONVIF_EVENT_PROP_MAX][256];
    uint8_t FixedTopicSet;
    char* TopicSet; // the TopicSet element as XML text, heap; tev_free_GetEventProperties_RES
    int32_t sizeTopicExpressionDialect;
    char TopicExpressionDialect[ONVIF_EVENT_PROP_MAX][256];
    int32_t sizeMessageContentFilterDialect;
    char MessageContentFilterDialect[ONVIF_EVENT_PROP_MAX][256];
    int32_t sizeProducerPropertiesFilterDialect;
    char ProducerPropertiesFilterDialect[ONVIF_EVENT_PROP_MAX][256];
    int32_t sizeMessageContentSchemaLocation;
    char MessageContentSchemaLocation[ONVIF_EVENT_PROP_MAX][256];
} tev_GetEventProperties_RES;

// Frees TopicSet and clears the record.
void tev_free_GetEventProperties_RES(tev_GetEventProperties_RES* res);
