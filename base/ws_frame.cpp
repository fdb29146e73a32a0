// WebSocket base framing (RFC 6455 section 5.2).
//
//   byte 0: FIN | RSV1-3 | opcode(4)     byte 1: MASK | length(7)
//   length 126: 16-bit length follows; 127: 64-bit length follows (big-endian)
//   then the 4-byte masking key when MASK is set, then the payload.
#include "base/ws_frame.h"

#include "base/sys_log.h"

#include <openssl/rand.h>

int ws_decode_data(WS_FRAME* frame)
{
    if (frame == nullptr || (frame->data == nullptr && frame->avail_len > 0))
        return -1;
    if (frame->avail_len < 2)
        return 0;

    const uint8_t* p = frame->data;
    const bool masked = (p[1] & 0x80) != 0;
    const uint32_t len7 = p[1] & 0x7F;
    const uint32_t ext_len = len7 == 126 ? 2 : (len7 == 127 ? 8 : 0);
    // What the header needs follows from its own bits, so a short unmasked frame
    // (an empty ping or close from a server) is complete as soon as it is here.
    const uint32_t header_len = 2 + ext_len + (masked ? 4 : 0);
    if (frame->avail_len < header_len)
        return 0;

    uint64_t payload_len = len7;
    if (len7 == 126) {
        payload_len = static_cast<uint64_t>(p[2]) << 8 | p[3];
    } else if (len7 == 127) {
        payload_len = 0;
        for (int i = 0; i < 8; i++)
            payload_len = payload_len << 8 | p[2 + i];
    }
    if (payload_len >= WS_MAXMESSAGE) {
        log_ios_print(LL_ERROR, "%s, Message received was bigger than WS_MAXMESSAGE\r\n", "ws_decode_data");
        return -1;
    }

    frame->fin = (p[0] >> 7) & 1;
    frame->opcode = p[0] & 0x0F;
    frame->header_len = header_len;
    frame->payload_len = static_cast<uint32_t>(payload_len);
    if (masked) {
        for (int i = 0; i < 4; i++)
            frame->mask_key[i] = p[2 + ext_len + i];
    } else {
        for (int i = 0; i < 4; i++)
            frame->mask_key[i] = 0;
    }

    if (frame->avail_len - header_len < frame->payload_len)
        return 0;
    if (masked) {
        uint8_t* payload = frame->data + header_len;
        for (uint32_t i = 0; i < frame->payload_len; i++)
            payload[i] ^= frame->mask_key[i & 3];
    }
    return 1;
}

int ws_encode_data(uint8_t* payload, uint32_t length, uint8_t opcode, int mask)
{
    if (payload == nullptr)
        return -1;
    uint8_t key[4] = {0, 0, 0, 0};
    if (mask && RAND_bytes(key, sizeof(key)) != 1) {
        log_ios_print(LL_ERROR, "%s, RAND_bytes failed\r\n", "ws_encode_data");
        return -1;
    }

    uint8_t header[14];
    int header_len = 0;
    header[header_len++] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    const uint8_t mask_bit = mask ? 0x80 : 0x00;
    if (length <= 125) {
        header[header_len++] = static_cast<uint8_t>(mask_bit | length);
    } else if (length < 65536) {
        header[header_len++] = static_cast<uint8_t>(mask_bit | 126);
        header[header_len++] = static_cast<uint8_t>(length >> 8);
        header[header_len++] = static_cast<uint8_t>(length);
    } else {
        header[header_len++] = static_cast<uint8_t>(mask_bit | 127);
        const uint64_t len64 = length;
        for (int shift = 56; shift >= 0; shift -= 8)
            header[header_len++] = static_cast<uint8_t>(len64 >> shift);
    }
    if (mask) {
        for (int i = 0; i < 4; i++)
            header[header_len++] = key[i];
        for (uint32_t i = 0; i < length; i++)
            payload[i] ^= key[i & 3];
    }

    uint8_t* start = payload - header_len;
    for (int i = 0; i < header_len; i++)
        start[i] = header[i];
    return header_len;
}
