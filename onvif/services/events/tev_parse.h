// Reply parsers of the events service and the readers of notification messages
// (pushed Notify bodies and pull-point replies).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_event_types.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/events/tev_res.h"

// The ONVIF Message inside the given WS-Notification Message element; always 1.
int parse_Message(XMLN* p_node, onvif_Message* p_res);
// One NotificationMessage element; always 1.
int parse_NotificationMessage(XMLN* p_node, onvif_NotificationMessage* p_res);
// Appends every NotificationMessage child of p_node to *p_head in document
// order, in time linear in their number; always 1 (a failed append skips that
// message).
int parse_NotifyMessage(XMLN* p_node, _NotificationMessageList** p_head);
// The same for at most max_messages of them (max_messages >= 0); the rest are
// dropped with one WARN line naming how many came.
int parse_NotifyMessage_limited(XMLN* p_node, _NotificationMessageList** p_head, int max_messages);

int parse_tev_GetServiceCapabilities(XMLN* p_node, onvif_EventCapabilities* p_res);
int parse_tev_GetEventProperties(XMLN* p_node, tev_GetEventProperties_RES* p_res);
// 0 when SubscriptionReference is missing, or when its reference parameters do
// not fit whole in their field.
int parse_tev_Subscribe(XMLN* p_node, tev_Subscribe_RES* p_res);
int parse_tev_CreatePullPointSubscription(XMLN* p_node, tev_CreatePullPointSubscription_RES* p_res);
// Keeps at most p_res->MessageLimit messages when p_res->MessageLimitFlag is set.
int parse_tev_PullMessages(XMLN* p_node, tev_PullMessages_RES* p_res);
// Clears the times and the list head (without freeing it); the limit stays.
void reset_tev_PullMessages(tev_PullMessages_RES* p_res);
int parse_tev_GetMessages(XMLN* p_node, tev_GetMessages_RES* p_res);
