// Fuzz target: the SRTP key readers of an SDP media section. The first byte
// picks the reader: the MIKEY message parser on the raw bytes, the SDES
// "crypto:" reader or the MIKEY "key-mgmt:" reader on the rest as text.
#include "media/srtp/mikey.h"
#include "media/srtp/srtp_sdp.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t* rest = data + 1;
    size_t rest_len = size - 1;
    vextora::mikey::TrafficKey key;
    switch (data[0] % 3) {
    case 0:
        if (vextora::mikey::parse(rest, rest_len, key) && (key.mki_length > sizeof(key.mki) ||
                                                           (key.tag_length != 10 && key.tag_length != 4)))
            __builtin_trap();
        break;
    case 1: {
        std::string text(reinterpret_cast<const char*>(rest), rest_len);
        char suite[40];
        uint8_t out[100];
        int out_len = -1;
        if (srtp_read_sdes(text.c_str(), suite, sizeof(suite), out, sizeof(out), &out_len) == SRTP_SDES_OK &&
            (out_len < 1 || out_len > 100 || strlen(suite) > 39))
            __builtin_trap();
        break;
    }
    default: {
        std::string text(reinterpret_cast<const char*>(rest), rest_len);
        srtp_read_mikey(text.c_str(), key);
        break;
    }
    }
    return 0;
}
