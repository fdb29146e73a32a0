// Fuzz target: one HTTP reply received by the client (head parsing, Content-
// Length, chunked and close-delimited bodies) through a real socket pair.
#include "base/http_cln.h"
#include "base/http_msg.h"
#include "base/sys_buf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sys_buf_init(400);
    http_msg_buf_init(400);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0; // stays within one socket buffer, so the write never blocks
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fds[1], data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    close(fds[1]); // the peer closes after its reply

    static http_req req;
    memset(&req, 0, sizeof(req));
    req.socket = fds[0];
    req.rx_limit = 100000;
    snprintf(req.host, sizeof(req.host), "fuzz");
    // Each step reads what is there; the end of the data ends the loop.
    for (int steps = 0; steps < 100000 && req.rx_msg == nullptr; steps++) {
        if (!http_cln_rx(&req))
            break;
    }
    if (req.rx_msg != nullptr) {
        char* body = http_get_ctt(req.rx_msg);
        if (body != nullptr && req.rx_msg->ctt_len > 0)
            (void)body[req.rx_msg->ctt_len - 1];
        (void)http_get_headline(req.rx_msg, "WWW-Authenticate");
    }
    http_cln_free_req(&req); // closes fds[0]
    return 0;
}
