// SOAP over the control channel: the bridge the ONVIF transport calls for every
// request of a "p2p://" device, and the part of a reply it hands back.
#pragma once

#include <cstddef>
#include <string>

// SOAP requests one session keeps waiting for their replies; a further one is
// refused at once as 503 (a WARN line) instead of waiting behind them.
constexpr size_t kP2PMaxPendingSoapRequests = 32;

// The bridge in the form of the transport's hook (onvif_p2p_bridge.h): finds the
// live session of camera id, posts request to path over its control channel and
// waits at most timeout_ms. Writes the reply body (without the HTTP head) and a
// NUL into reply and returns its length; 0 without a session, a reply or a usable
// status. A reply that does not fit size returns a length of size or more with
// nothing written, which the hook refuses. *status gets the agent's status.
int p2p_soap_http_handler(const char* id, const char* path, const char* action, const char* request, int timeout_ms,
    char* reply, int size, int* status);

// Registers p2p_soap_http_handler with the transport's hook, the registry with the
// device store's and the stream route with the players'; once at start-up (the
// application and the tools).
void p2p_install_remote_access();

// What the bridge hands the transport of an agent's reply body: the text from the
// first "<?xml"; else, for a body the agent sent with an HTTP head of its own,
// what follows that head when anything does; else the whole body.
std::string p2pSoapReplyBody(const std::string& reply);
