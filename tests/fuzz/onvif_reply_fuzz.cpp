// Fuzz target: a device's reply as the remote route receives it (HTTP status
// from the first byte, the body after it) through fault reading, SOAP Body
// lookup and the reply dispatch; and the log redaction of request text.
#include "onvif/core/onvif_log_redact.h"
#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_p2p_bridge.h"
#include "onvif/core/onvif_transport.h"
#include "tests/fuzz/xml_pool_trim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays a device behind the remote route: the entry point stores a status and body in these
// globals, and the bridge handler returns them when an operation sends its request. Two operations
// run on the same device record, one without a reply parser and one with a parser that accepts any
// response. The fault reason and error text are then checked for length, and the body goes through
// log redaction.
std::string g_reply;
int g_status = 200;

int bridge(const char*, const char*, const char*, const char*, int, char* reply, int size, int* status)
{
    *status = g_status;
    int n = int(g_reply.size());
    // Equality is refused too, because the NUL needs a byte: with size 100, a 99-byte body fits
    // and a 100-byte body returns 0. The status is set either way.
    if (n >= size)
        return 0;
    memcpy(reply, g_reply.data(), size_t(n));
    reply[n] = '\0';
    return n;
}

int parse_any(XMLN* response, void*)
{
    return response != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    // Static, so the addresses handed to the override calls stay valid for later inputs.
    static ONVIF_OP_IMPL checked = {eTDS_GetDeviceInformation, nullptr, nullptr, nullptr};
    static ONVIF_OP_IMPL parsed = {eTDS_GetUsers, nullptr, &parse_any, nullptr};
    static bool once = [] {
        onvif_op_impl_override(eTDS_GetDeviceInformation, &checked);
        onvif_op_impl_override(eTDS_GetUsers, &parsed);
        p2p_register_http_handler(&bridge);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    static const int statuses[] = {200, 400, 401, 403, 500, 302, 0};
    // A first byte of 9 gives 9 % 7 = 2, hence status 401.
    g_status = statuses[data[0] % 7];
    g_reply.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    onvif_initDevice(&device, "p2p://fuzz", 0, 0);
    onvif_tds_GetDeviceInformation(&device, nullptr, nullptr);
    char reply_record[64];
    onvif_tds_GetUsers(&device, nullptr, reply_record);
    if (strnlen(device.fault.Reason, sizeof(device.fault.Reason)) >= sizeof(device.fault.Reason))
        abort();
    const char* text = onvif_GetErrString(&device);
    if (strlen(text) >= 260)
        abort();

    // The body has size - 1 bytes, so this leaves two spare, one of them for the NUL.
    std::vector<char> redacted(size + 1);
    onvif_xml_for_log(g_reply.c_str(), redacted.data(), int(redacted.size()));
    return 0;
}
