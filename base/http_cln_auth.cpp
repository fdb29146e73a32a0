// Authorization lines of the HTTP client: Digest (RFC 7616) and Basic (RFC 7617).
#include "base/http_cln_auth.h"

#include "base/base64.h"
#include "base/sys_log.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Works on a copy of auth, so a challenge that fails halfway through parsing cannot leave a new
// realm next to an old nonce. The copy also carries over the user name, password, uri and nonce
// count, which the parser does not touch. The count is not reset here; http_cln_auth_set does that
// for its own exchange.
int http_digest_take_challenge(char* value, http_digest_auth_info* auth)
{
    char* params = nullptr;
    int params_len = 0;
    if (auth == nullptr || !http_digest_scheme_params(value, &params, &params_len))
        return 0;
    http_digest_auth_info candidate = *auth;
    if (!http_get_digest_params(params, params_len, &candidate))
        return 0;
    // An empty algorithm passes because http_calc_auth_digest treats it as MD5. Refusing other
    // algorithms here lets http_get_digest_info move on to the next header line instead of failing
    // later when the response is computed.
    if (candidate.algorithm[0] != '\0' && strncasecmp(candidate.algorithm, "MD5", 3) != 0 &&
        strncasecmp(candidate.algorithm, "SHA-256", 7) != 0)
        return 0;
    *auth = candidate;
    return 1;
}

int http_get_digest_info(HTTPMSG* reply, http_digest_auth_info* auth)
{
    if (reply == nullptr || auth == nullptr)
        return 0;
    // Cleared before the search, so a response computed for an earlier challenge does not survive
    // even when no new one is found.
    auth->response[0] = '\0';
    for (HDRV* line = http_find_headline(reply, "WWW-Authenticate"); line != nullptr;
         line = http_find_headline_next(reply, "WWW-Authenticate", line)) {
        if (http_digest_take_challenge(line->value_string, auth))
            return 1;
    }
    return 0;
}

int http_is_basic_challenge(const char* value)
{
    if (value == nullptr)
        return 0;
    value += strspn(value, " \t");
    // The character after the five letters must end the scheme name: "Basic realm=..." matches,
    // "basically" does not. Reading value[5] stays inside the string because five characters have
    // already matched.
    return strncasecmp(value, "basic", 5) == 0 && (value[5] == '\0' || value[5] == ' ' || value[5] == '\t') ? 1 : 0;
}

int http_basic_offered(HTTPMSG* reply)
{
    if (reply == nullptr)
        return 0;
    for (HDRV* line = http_find_headline(reply, "WWW-Authenticate"); line != nullptr;
         line = http_find_headline_next(reply, "WWW-Authenticate", line)) {
        if (http_is_basic_challenge(line->value_string))
            return 1;
    }
    return 0;
}

int http_auth_text_allowed(const char* text)
{
    if (text == nullptr)
        return 1;
    // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they
    // would be negative and fall below 0x20. Tab, CR and LF are all refused.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; p++) {
        if (*p < 0x20 || *p == 0x7F)
            return 0;
    }
    return 1;
}

int http_auth_credentials_allowed(const char* user, const char* password, int auth_method, const char* owner)
{
    // A CR or LF here would end the Authorization line and start a header of its own.
    const char* why = nullptr;
    if (!http_auth_text_allowed(user))
        why = "the user name holds a control character";
    else if (auth_method == 0 && !http_auth_text_allowed(password))
        why = "the password holds a control character";
    else if (auth_method == 0 && user != nullptr && strchr(user, ':') != nullptr)
        why = "a user name with ':' cannot be sent with Basic authentication";
    if (why == nullptr)
        return 1;
    log_ios_print(LL_ERROR, "%s, %s; no credentials sent\r\n", owner != nullptr ? owner : "http_auth", why);
    return 0;
}

int http_auth_quote(const char* text, char* buf, int size)
{
    if (buf == nullptr || size < 1)
        return 0;
    buf[0] = '\0';
    if (text == nullptr || !http_auth_text_allowed(text))
        return 0;
    int n = 0;
    // Counts every character but stores only those that leave room for the NUL. After an overflow
    // n holds the full length needed, which the check against size below relies on.
    auto put = [&](char c) {
        if (n < size - 1)
            buf[n] = c;
        n++;
    };
    put('"');
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '"' || *p == '\\')
            put('\\');
        put(*p);
    }
    put('"');
    // For example, a"b becomes "a\"b" with 6 characters, so size must be at least 7.
    if (n >= size) {
        buf[0] = '\0';
        return 0;
    }
    buf[n] = '\0';
    return n;
}

// Needs the 401 reply still in rx_msg; without one neither scheme is found and the result is -1. A
// null user or password keeps the value stored earlier. Digest is tried first and wins even when
// the reply lists Basic before it.
int http_cln_auth_set(http_req* req, const char* user, const char* password)
{
    if (req == nullptr)
        return -1;
    if (user != nullptr)
        snprintf(req->auth.username, sizeof(req->auth.username), "%s", user);
    if (password != nullptr)
        snprintf(req->auth.password, sizeof(req->auth.password), "%s", password);
    if (http_get_digest_info(req->rx_msg, &req->auth)) {
        req->auth_method = 1;
        snprintf(req->auth.uri, sizeof(req->auth.uri), "%s", req->path);
        req->auth.nc = 0; // a new nonce starts its count again
    } else if (!(req->flags & HTTP_REQ_DIGEST_ONLY) && http_basic_offered(req->rx_msg)) {
        req->auth_method = 0;
    } else {
        // The password goes out in clear only where the server asked for exactly that.
        log_ios_print(LL_WARN, "%s, %s:%u offers no challenge this client answers%s\r\n", "http_cln_auth_set",
                      req->host, static_cast<unsigned>(req->port),
                      (req->flags & HTTP_REQ_DIGEST_ONLY) ? " with Digest" : "");
        return -1;
    }
    // Checks the stored copies, which may have been cut to the field size, since those are what
    // the Authorization line is built from. The flag is set only after this passes.
    if (!http_auth_credentials_allowed(req->auth.username, req->auth.password, req->auth_method, "http_cln_auth_set"))
        return -1;
    req->flags |= HTTP_REQ_USE_AUTH;
    return req->auth_method;
}

int http_build_auth_value(http_digest_auth_info* auth, int auth_method, const char* method, char* buf, int size)
{
    if (auth == nullptr || method == nullptr || buf == nullptr || size < 1)
        return 0;
    buf[0] = '\0';
    int n;
    // Repeated here because callers can reach this function without going through
    // http_cln_auth_set.
    if (!http_auth_credentials_allowed(auth->username, auth->password, auth_method, "http_build_auth_value"))
        return 0;
    // Twice the field size covers a text in which every character needs a backslash, plus the two
    // quotes and the NUL.
    if (auth_method == 1) {
        // The user name and the uri are ours and quoted; realm, nonce and opaque
        // go back exactly as the server wrote them between its quotes.
        char username[2 * sizeof(auth->username) + 3];
        char uri[2 * sizeof(auth->uri) + 3];
        // Both texts are quoted before the digest is computed, so a refused one does not use up a
        // nonce count. http_calc_auth_digest must run before the formatting below, as it fills
        // response, cnonce and nc_text.
        if (http_auth_quote(auth->username, username, sizeof(username)) == 0 ||
            http_auth_quote(auth->uri, uri, sizeof(uri)) == 0 || !http_calc_auth_digest(auth, method))
            return 0;
        n = snprintf(buf, size, "Digest username=%s, realm=\"%s\", nonce=\"%s\", uri=%s, response=\"%s\"",
                     username, auth->realm, auth->nonce, uri, auth->response);
        // Each append runs only while n is below size, which keeps size - n positive. One that
        // does not fit pushes n to size or beyond, so the rest are skipped and the final check
        // empties buf.
        if (n >= 0 && n < size && auth->opaque_set)
            n += snprintf(buf + n, size - n, ", opaque=\"%s\"", auth->opaque);
        if (n >= 0 && n < size && auth->qop[0] != '\0')
            n += snprintf(buf + n, size - n, ", qop=\"%s\", cnonce=\"%s\", nc=%s", auth->qop, auth->cnonce,
                          auth->nc_text);
        if (n >= 0 && n < size && auth->algorithm[0] != '\0')
            n += snprintf(buf + n, size - n, ", algorithm=%s", auth->algorithm);
    } else if (auth_method == 0) {
        char pair[sizeof(auth->username) + sizeof(auth->password)];
        snprintf(pair, sizeof(pair), "%s:%s", auth->username, auth->password);
        char encoded[256];
        if (base64_encode(reinterpret_cast<const unsigned char*>(pair), static_cast<uint32_t>(strlen(pair)), encoded,
                          sizeof(encoded)) == 0 &&
            pair[0] != '\0')
            return 0;
        n = snprintf(buf, size, "Basic %s", encoded);
    } else {
        return 0;
    }
    if (n < 0 || n >= size) {
        buf[0] = '\0';
        return 0;
    }
    return n;
}

// Call once for each request sent: with Digest every call advances the nonce count and draws a new
// cnonce, so a line belongs to one request and one method. The value must fit 1023 characters
// whatever size is, and buf needs 18 bytes more than the value for the header name, CRLF and NUL.
int http_build_auth_msg(http_req* req, const char* method, char* buf, int size)
{
    if (req == nullptr || method == nullptr || buf == nullptr || size < 1)
        return 0;
    char value[1024];
    if (http_build_auth_value(&req->auth, req->auth_method, method, value, sizeof(value)) == 0) {
        buf[0] = '\0';
        return 0;
    }
    int n = snprintf(buf, size, "Authorization: %s\r\n", value);
    if (n < 0 || n >= size) {
        buf[0] = '\0';
        return 0;
    }
    return n;
}
