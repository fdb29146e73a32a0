// Hook through which SOAP requests reach devices behind a remote agent
// ("p2p://<id>" hosts). The remote-access layer registers its bridge at start;
// until then every request fails as "no peer".
#pragma once

// Posts request (SOAPAction action) to path on remote device id within
// timeout_ms; writes the reply body and a NUL into reply (size bytes), sets
// *status to the HTTP status the peer reported and returns the body length, or
// 0 when there is no answer.
typedef int (*p2p_http_handler)(const char* id, const char* path, const char* action, const char* request,
    int timeout_ms, char* reply, int size, int* status);

// Registers the bridge; null removes it.
void p2p_register_http_handler(p2p_http_handler handler);

// Sets *status to 0, refuses missing or empty arguments and buffers below 2
// bytes and calls the registered bridge with the request's own time-out (10000 ms
// when 0 or less, at most 30000 ms). The length of the reply (0 with no bridge or
// no answer; a length that does not fit the buffer is refused as 0, with *status
// still the peer's, so that the caller tells an unusable reply from none).
int p2p_try_http_soap(const char* id, const char* path, const char* action, const char* request,
    int timeout_ms, char* reply, int size, int* status);
