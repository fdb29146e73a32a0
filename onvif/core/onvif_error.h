// The ONVIF transport's error codes: what a device's errCode holds after a call,
// set by the transport and by the reading of its reply.
#pragma once

// The device's last error (errCode).
enum eOnvifError {
    ONVIF_ERR_OK = 0,            // also a call abandoned because the thread's gate was stopped
    ONVIF_ERR_CONNECT = -1,      // name, connect, TLS, or no answer from the remote peer
    ONVIF_ERR_MEMORY = -2,       // request buffer, request too long, or not sent whole
    ONVIF_ERR_NO_HTTPS = -3,     // (not set)
    ONVIF_ERR_RX_TIMEOUT = -4,   // no complete HTTP reply in time
    ONVIF_ERR_CONTENT_TYPE = -5, // (not set)
    ONVIF_ERR_NULL_CONTENT = -6, // reply without a body
    ONVIF_ERR_PARSE = -7,        // HTML, not XML, no SOAP Body, or no SOAP envelope
    ONVIF_ERR_HANDLE = -8,       // no <Op>Response, parser refused, unknown or unavailable
                                 // operation, or a required request record missing
    ONVIF_ERR_AUTH_FAULT = -9,   // authentication failure or SOAP fault
    ONVIF_ERR_RX_CLOSED = -10,   // the connection closed before the reply was complete
    ONVIF_ERR_RX_TOO_LARGE = -11, // reply head, trailer or body beyond its limit
    ONVIF_ERR_RX_MALFORMED = -12, // no status line, bad Content-Length or chunk framing
    ONVIF_ERR_RX_DEADLINE = -13, // bytes kept trickling in but the reply did not complete in time
};
