// Fuzz target: a whole HTTP message as the server side reads it (start line,
// header lines, body, request target and Digest Authorization).
#include "base/http_digest.h"
#include "base/http_msg.h"
#include "base/sys_buf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sys_buf_init(400);
    http_msg_buf_init(400);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1000000)
        return 0;
    HTTPMSG* msg = http_get_msg_buf(static_cast<int>(size) + 1);
    if (msg == nullptr)
        return 0;
    memcpy(msg->msg_data, data, size);
    msg->msg_data[size] = '\0';
    if (http_msg_parse(msg->msg_data, static_cast<int>(size), msg) > 0) {
        char uri[256];
        http_get_headline_uri(msg, uri, sizeof(uri));
        http_digest_auth_info info;
        memset(&info, 0, sizeof(info));
        http_get_auth_digest_info(msg, &info);
        (void)http_get_ctt(msg);
    }
    http_free_msg(msg);
    return 0;
}
