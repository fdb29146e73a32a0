// Fuzz target: the JSON messages of the control channel as the agent sends them:
// the type of any text, a "devlist" read into fixed records within their fields and
// bounds, a "soapResp" read into a request id and a status of the agent's range.
#include "p2p/control/p2p_control_message.h"
#include "p2p/control/p2p_devlist_read.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <size_t N>
void checkField(const char (&field)[N])
{
    if (strnlen(field, N) >= N)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string type = p2pControlMessageType(text);
    if (!type.empty() && (text.empty() || text[0] != '{'))
        abort();

    P2PDeviceList list;
    list.devices.resize(1); // a refused list leaves this as it was
    if (p2pReadDeviceList(text, &list)) {
        for (const p2p_device_info& d : list.devices) {
            checkField(d.uuid);
            checkField(d.ip);
            checkField(d.name);
            checkField(d.model);
            checkField(d.mac);
            checkField(d.firmware);
            checkField(d.manufacturer);
            checkField(d.user);
            checkField(d.pass);
            checkField(d.xaddr);
            checkField(d.first_uri);
            checkField(d.main_uri);
            checkField(d.sub_uri);
            for (const auto& uri : d.stream_uri)
                checkField(uri);
            if (d.uuid[0] == '\0' || d.listed != 1)
                abort();
        }
        for (const auto& entry : list.profiles) {
            if (entry.second.size() > kP2PMaxProfilesPerDevice)
                abort();
            for (const auto& profile : entry.second)
                if (profile.uri.size() > 255 || profile.uri.find('\0') != std::string::npos)
                    abort();
        }
    } else if (list.devices.size() != 1) {
        abort();
    }

    P2PSoapReply reply;
    reply.status = 1234;
    if (p2pReadSoapReply(text, &reply)) {
        if (reply.status < -1 || reply.status > 999)
            abort();
    } else if (reply.status != 1234) {
        abort();
    }
    return 0;
}
