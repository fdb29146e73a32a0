// Authentication of HTTP client exchanges: answering a 401 challenge with
// Digest (RFC 7616) or Basic (RFC 7617) and writing the Authorization line.
#pragma once

#include "base/http_cln.h"

// 1 when text holds no control character (below 0x20, or 0x7F): what may stand
// in a user name or a Basic password. A null text counts as empty.
int http_auth_text_allowed(const char* text);
// 1 when user and password can go into an Authorization line of auth_method
// (1 Digest, 0 Basic): no control characters in the user name (RFC 7616), and for
// Basic none in the password and no ':' in the user name (RFC 7617). Else 0, with
// the reason logged once against owner.
int http_auth_credentials_allowed(const char* user, const char* password, int auth_method, const char* owner);
// Writes text as an RFC 7616 quoted-string ('"' and '\' escaped, the quotes
// included) into buf; its length, or 0 with buf empty when text holds a control
// character or the result does not fit.
int http_auth_quote(const char* text, char* buf, int size);

// Stores user and password (when given), reads the challenge of rx_msg and sets
// use_auth: 1 for Digest, 0 for Basic when the reply asks for Basic and the
// caller did not set HTTP_REQ_DIGEST_ONLY. -1 (logged, use_auth left clear) when
// no challenge can be answered or the credentials cannot be written into the
// answer (http_auth_credentials_allowed): the owner reports an authentication
// failure.
int http_cln_auth_set(http_req* req, const char* user, const char* password);
// 1 when a WWW-Authenticate value names the Basic scheme.
int http_is_basic_challenge(const char* value);
// 1 when one of the reply's WWW-Authenticate lines asks for Basic.
int http_basic_offered(HTTPMSG* reply);
// Takes one WWW-Authenticate value when it is a Digest challenge this client can
// answer (no algorithm, MD5, SHA-256 or their -sess forms); 1 with auth filled,
// else 0 with auth unchanged. Shared with the RTSP client.
int http_digest_take_challenge(char* value, http_digest_auth_info* auth);
// Takes the first usable Digest challenge of the reply's WWW-Authenticate lines
// (MD5, SHA-256 and their -sess forms); 1 when found.
int http_get_digest_info(HTTPMSG* reply, http_digest_auth_info* auth);
// Writes the value of an Authorization line for method: Digest (auth_method 1,
// the response computed for auth->uri with a new nonce count) or Basic (0).
// Its length, or 0 with buf empty for another method, credentials that
// http_auth_credentials_allowed refuses, or when it does not fit.
// Shared with the RTSP client.
int http_build_auth_value(http_digest_auth_info* auth, int auth_method, const char* method, char* buf, int size);
// Writes "Authorization: ...\r\n" for method into buf; its length, or 0 for an
// unknown method or when it does not fit.
int http_build_auth_msg(http_req* req, const char* method, char* buf, int size);
