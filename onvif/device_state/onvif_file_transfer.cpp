// File download and upload over HTTP(S) with the device's credentials.
#include "onvif/device_state/onvif_file_transfer.h"

#include "base/http_cln_auth.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Downloads a body into a heap block and uploads a local file, both through exchange(), which
// connects, starts TLS if asked, sends through a callback and waits for the reply. The callback
// builds its head with write_head_start, which adds authentication once the request's flags call
// for it. The public functions repeat exchange() while it returns Retry, then judge the status
// code and release the request's connection state. The http_req carries everything shared between
// these steps, including the flags, the limits and the reply.
constexpr const char* kClientVersion = "V12.7";
// Used both as the read size of an upload and as the buffer its head is built in, so a longer head
// makes the upload fail.
constexpr int kChunk = 4096;
// Whole-reply deadline of a download (up to HTTP_DOWNLOAD_MAX bytes).
constexpr int kDownloadTotalTimeoutMs = 10 * 60 * 1000;

// Done says only that a reply arrived, so the caller must still check its status code. After Retry
// or Failed, rx_msg is not to be read.
enum class Step { Done, Retry, Failed };

// Connects (with the fall-back), runs TLS, sends, receives; logs with fn.
// Returns the reply in req->rx_msg when Done; Retry after the first 401.
template <typename Send>
Step exchange(http_req* req, int timeout, ONVIF_DEVICE* device, const char* fn, Send send)
{
    int fd = onvif_connect(req, timeout, device, 0);
    if (fd == -1)
        return Step::Failed; // a name that does not resolve is not logged
    if (fd <= 0) {
        log_ios_print(LL_ERROR, "%s, connnect to %s:%u failed\r\n", fn, req->host, unsigned(req->port));
        return Step::Failed;
    }
    // The handshake has to come between connecting and sending, since the request travels over
    // this connection.
    if ((req->flags & HTTP_REQ_USE_TLS) && !http_cln_ssl_conn(req, timeout)) {
        log_ios_print(LL_ERROR, "%s, http_cln_ssl_conn failed!\r\n", fn);
        return Step::Failed;
    }
    if (!send()) {
        log_ios_print(LL_ERROR, "%s, %s failed\r\n", fn,
            strcmp(fn, "http_onvif_download") == 0 ? "send request" : "send req");
        return Step::Failed;
    }
    if (!http_cln_rx_timeout(req, timeout)) {
        log_ios_print(LL_ERROR, "%s, data rx failed\r\n", fn);
        return Step::Failed;
    }
    // A 401 to a request that already carried authentication goes through as Done, so refused
    // credentials end the loop instead of repeating it.
    if (req->rx_msg->code == 401 && !(req->flags & HTTP_REQ_USE_AUTH)) {
        // Keeps the credentials already stored and takes the challenge.
        if (http_cln_auth_set(req, nullptr, nullptr) < 0)
            return Step::Done; // the 401 stands: no challenge this client answers
        // Closes this attempt completely, because the next pass connects again from the start.
        http_cln_free_req(req);
        return Step::Retry;
    }
    return Step::Done;
}

bool write_head_start(char* head, int size, int* n, const char* method, http_req* req, const char* agent)
{
    char host[258];
    if (!format_uri_host(req->host, host, sizeof(host), 0))
        return false;
    int w = snprintf(head, size_t(size), "%s %s HTTP/1.1\r\nHost: %s:%d\r\nUser-Agent: %s onvif client %s\r\n", method,
        req->path, host, int(req->port), agent, kClientVersion);
    // snprintf returns the length it wanted to write, so a value equal to size already means the
    // text was cut to make room for the NUL.
    if (w < 0 || w >= size)
        return false;
    *n = w;
    if (req->flags & HTTP_REQ_USE_AUTH) {
        // The method is passed on because a Digest answer is computed over it; it must match the
        // request line above. The lines go straight after the head, within the space left.
        int a = http_build_auth_msg(req, method, head + w, size - w);
        if (a <= 0)
            return false;
        *n += a;
    }
    return true;
}

void log_head(const char* head, int n)
{
    if (log_get_level() > LL_DEBUG)
        return;
    char safe[4096];
    // The head may contain an authentication line, so the log gets the text returned by
    // http_head_for_log instead of the raw bytes.
    log_ios_print(LL_DEBUG, "TX >> %s\r\n", http_head_for_log(head, n, safe, sizeof(safe)));
}

} // namespace

int http_onvif_download_req(http_req* req)
{
    char head[2048];
    int n = 0;
    if (!write_head_start(head, sizeof(head), &n, "GET", req, "Vextora"))
        return 0;
    // The empty line ends the head; a GET sends no body after it.
    int t = snprintf(head + n, sizeof(head) - size_t(n), "Connection: close\r\n\r\n");
    if (t < 0 || t >= int(sizeof(head)) - n)
        return 0;
    n += t;
    log_head(head, n);
    return http_cln_tx(req, head, n) == n ? 1 : 0;
}

int http_onvif_download(http_req* req, int timeout_ms, char** data, int* length, ONVIF_DEVICE* device)
{
    static const char fn[] = "http_onvif_download";
    if (req == nullptr || data == nullptr || length == nullptr || device == nullptr) {
        // The request is released on this path too, so a caller can count on it being closed
        // whatever the result.
        if (req != nullptr)
            http_cln_free_req(req);
        return 0;
    }
    // Downloads may be far larger than a SOAP reply, and take minutes on a slow
    // link: their whole-reply deadline is not the SOAP multiple of the time-out.
    if (req->rx_limit == 0)
        req->rx_limit = HTTP_DOWNLOAD_MAX;
    if (req->total_timeout_ms == 0)
        req->total_timeout_ms = kDownloadTotalTimeoutMs;
    Step s;
    // The callback runs once per connection, so the head is built afresh and the second attempt
    // can include the authentication the first one lacked.
    while ((s = exchange(req, timeout_ms, device, fn, [&] { return http_onvif_download_req(req) == 1; })) ==
           Step::Retry) {
    }
    int ok = 0;
    if (s == Step::Done) {
        int status = req->rx_msg->code;
        if (status != 200) {
            log_ios_print(LL_ERROR, "%s, msg_sub_type=%u\r\n", fn, unsigned(status));
        } else {
            char* body = http_get_ctt(req->rx_msg);
            int n = req->rx_msg->ctt_len;
            if (body == nullptr || n <= 0) {
                log_ios_print(LL_ERROR, "%s, http_get_ctt failed\r\n", fn);
            } else {
                // The body is copied before http_cln_free_req releases the exchange, so the
                // caller's block does not depend on the reply.
                char* block = static_cast<char*>(malloc(size_t(n)));
                if (block == nullptr) {
                    log_ios_print(LL_ERROR, "%s, malloc failed\r\n", fn);
                } else {
                    memcpy(block, body, size_t(n));
                    *data = block;
                    *length = n;
                    ok = 1;
                }
            }
        }
    }
    http_cln_free_req(req);
    return ok;
}

int http_onvif_file_upload_req(http_req* req, const char* file)
{
    // The file is opened anew for each attempt, so a retry after a 401 sends it from its first
    // byte.
    FILE* fp = file ? fopen(file, "rb") : nullptr;
    if (fp == nullptr)
        return 0;
    struct stat st;
    // Empty files are refused, as are those above 2147483647 bytes, whose size would not fit the
    // int used for Content-Length.
    if (fstat(fileno(fp), &st) != 0 || st.st_size <= 0 || st.st_size > 0x7fffffff) {
        fclose(fp);
        return 0;
    }
    int size = int(st.st_size);
    char buf[kChunk];
    int n = 0;
    if (!write_head_start(buf, sizeof(buf), &n, "POST", req, "Corvanest")) {
        fclose(fp);
        return 0;
    }
    int t = snprintf(buf + n, sizeof(buf) - size_t(n),
        "Content-Type: application/octet-stream\r\nContent-Length: %d\r\nConnection: close\r\n\r\n", size);
    if (t < 0 || t >= int(sizeof(buf)) - n) {
        fclose(fp);
        return 0;
    }
    n += t;
    log_head(buf, n);
    if (http_cln_tx(req, buf, n) != n) {
        fclose(fp);
        return 0;
    }
    int sent = 0;
    for (;;) {
        // The head has been sent by now, so its buffer is reused for the file's chunks.
        int r = int(fread(buf, 1, sizeof(buf), fp));
        if (r <= 0)
            break;
        int w = http_cln_tx(req, buf, r);
        if (w > 0)
            sent += w;
        // A short write or a short read ends the loop. A 10000-byte file goes as 4096, 4096 and
        // 1808; one of 8192 bytes ends on the following read, which returns 0.
        if (w != r || r < kChunk)
            break;
    }
    fclose(fp);
    // Compared with the announced Content-Length, so a file that shrank meanwhile or a connection
    // that broke off counts as a failure.
    return sent == size ? 1 : 0;
}

int http_onvif_file_upload(http_req* req, int timeout_ms, const char* file, ONVIF_DEVICE* device)
{
    static const char fn[] = "http_onvif_file_upload";
    if (req == nullptr || device == nullptr) {
        if (req != nullptr)
            http_cln_free_req(req);
        return 0;
    }
    Step s;
    while ((s = exchange(req, timeout_ms, device, fn, [&] { return http_onvif_file_upload_req(req, file) == 1; })) ==
           Step::Retry) {
    }
    // rx_msg is looked at only after Done. Any status other than 200 counts as a failure, even
    // another 2xx code.
    int ok = (s == Step::Done && req->rx_msg->code == 200) ? 1 : 0;
    http_cln_free_req(req);
    return ok;
}
