// Fuzz target: one request reaching the notification receiver, either whole as
// received or as a body POSTed on a live consumer path (consumer path check,
// SOAP envelope, Notify parsing and delivery).
#include "base/http_msg.h"
#include "base/kit_startup.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_consumer.h"
#include "onvif/events/onvif_event_receiver.h"
#include "tests/fuzz/xml_pool_trim.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

ONVIF_DEVICE g_device;
char g_path[ONVIF_CONSUMER_PATH_MAX];

void take_messages(Notify_REQ* notify, void*)
{
    onvif_free_NotificationMessages(&notify->MessageList);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kit_startup();
    onvif_consumer_issue(&g_device, 1, 1700000000, g_path, sizeof(g_path));
    onvif_consumer_confirm(&g_device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    if (size < 1 || size > 200000)
        return 0;
    // The first byte picks the form; with an even one the rest is a body on the
    // live path, and the odd ones alternate the notify callback.
    std::string text;
    if ((data[0] & 1) == 0) {
        text = "POST " + std::string(g_path) + " HTTP/1.1\r\nContent-Length: " + std::to_string(size - 1) +
               "\r\n\r\n";
        text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    onvif_set_event_notify_cb((data[0] & 2) ? take_messages : nullptr, nullptr);
    HTTPMSG* msg = http_get_msg_buf(int(text.size()) + 1);
    if (msg == nullptr)
        return 0;
    memcpy(msg->msg_data, text.data(), text.size());
    msg->msg_data[text.size()] = '\0';
    if (http_msg_parse(msg->msg_data, int(text.size()), msg) > 0 && msg->kind == HTTP_KIND_REQUEST) {
        int status = onvif_event_http_process(nullptr, msg);
        if (status != 200 && status != 400 && status != 404 && status != 405)
            __builtin_trap();
    }
    http_free_msg(msg);
    return 0;
}
