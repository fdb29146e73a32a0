// Event notification records: one received message and its item lists.
#pragma once

#include "onvif/model/onvif_media_types.h"

#include <cstdint>
#include <ctime>

typedef struct {
    uint32_t PropertyOperationFlag : 1;
    uint32_t SourceFlag : 1;
    uint32_t KeyFlag : 1;
    uint32_t DataFlag : 1;
    uint32_t Reserved : 28;
    time_t UtcTime;
    onvif_ItemList Source;
    onvif_ItemList Key;
    onvif_ItemList Data;
    onvif_PropertyOperation PropertyOperation;
} onvif_Message;

typedef struct {
    char SubscriptionReference[256];
    char ProducerReference[256];
    char Dialect[256];
    char Topic[256];
    onvif_Message Message;
} onvif_NotificationMessage;

// A notification message as a search result carries it.
typedef struct {
    uint32_t SubscriptionReferenceFlag : 1;
    uint32_t TopicFlag : 1;
    uint32_t ProducerReferenceFlag : 1;
    uint32_t Reserved : 29;
    char SubscriptionReference[128];
    char Dialect[128];
    char Topic[128];
    char ProducerReference[128];
    onvif_Message Message;
} onvif_NotificationMessageHolderType;
