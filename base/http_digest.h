// HTTP Digest access authentication (RFC 7616, RFC 2617): the challenge
// parameters, the qop choice and the request-digest with MD5 or SHA-256 and
// their -sess forms. Shared by the HTTP client and the RTSP client.
#pragma once

#include <cstdint>

struct http_digest_auth_info {
    char username[64];
    char password[64];
    char uri[300];       // digest-uri: the request path
    char qop[32];        // "auth" or empty
    char nonce[128];
    char cnonce[128];
    char realm[128];
    char algorithm[32];  // as the challenge wrote it; empty when absent
    int32_t opaque_set;
    char opaque[128];
    int32_t nc;          // nonce count, incremented before each response
    char nc_text[12];    // nc as 8 upper-case hexadecimal digits
    char response[100];  // request-digest, lower-case hexadecimal
};

// When value (a WWW-Authenticate or Authorization value) begins with the scheme
// word "Digest" in any case: 1, with params at the text after that word and
// params_len its length; else 0.
int http_digest_scheme_params(char* value, char** params, int* params_len);
// Reads one Digest challenge's parameters (after the word "Digest"); 1, or 0
// when realm or nonce is missing.
int http_get_digest_params(char* text, int len, http_digest_auth_info* auth);
// Reduces a qop list to "auth" when its first "auth" is a whole token, else empty.
void http_choose_qop(char* qop, int size);
// Next nonce count, a new cnonce and the response for method; 0 for an
// algorithm other than MD5 and SHA-256 (and their -sess forms).
int http_calc_auth_digest(http_digest_auth_info* auth, const char* method);
// The response with the record's current nc_text and cnonce; 1.
int http_calc_auth_md5_digest(http_digest_auth_info* auth, const char* method);
int http_calc_auth_sha256_digest(http_digest_auth_info* auth, const char* method);
