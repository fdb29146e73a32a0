// The notification receiver on the event HTTP server: WS-BaseNotification
// Notify requests from subscribed cameras, parsed and handed to the notify
// callback.
#pragma once

#include "base/http_srv.h"
#include "base/xml_node.h"

// The message callback of the notification servers: answers each request with
// a status and "Connection: close" (200 with an empty body for an accepted
// Notify, 400 for a POST whose body is not a Notify, 404 for a target that is
// not a live consumer path, 405 for another method), releases the message and
// the client. Always 1.
int onvif_event_http_cb(http_client* client, HTTPMSG* msg, void* user);
// Checks and delivers one request; returns the HTTP status to answer with.
int onvif_event_http_process(http_client* client, HTTPMSG* msg);
// Parses the Notify element into a message list and delivers it with the
// request's target in PostUri.
void onvif_event_notify(void* ignored, HTTPMSG* msg, XMLN* notify);
// The reason phrase sent with a status of the receiver.
const char* onvif_event_status_text(int status);
