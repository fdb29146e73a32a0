// WebSocket base framing (RFC 6455 section 5.2) for RTSP over WebSocket:
// decoding a received frame in place and writing a frame header before a payload.
#pragma once

#include <cstdint>

#define WS_MAXMESSAGE 0x100000 // payloads of this many bytes or more are refused

// One received frame. The caller sets data and avail_len (bytes of the frame
// present); ws_decode_data fills the rest. The payload starts at data + header_len.
typedef struct {
    uint32_t fin : 1;
    uint32_t opcode : 4;
    uint8_t mask_key[4];
    uint32_t header_len;
    uint32_t avail_len;
    uint32_t payload_len;
    uint8_t* data;
} WS_FRAME;

// Decodes the frame at frame->data. Returns 1 when the whole frame is present
// (a masked payload is then unmasked in place), 0 when more bytes are needed
// (header fields are filled once the header is complete), -1 for a payload of
// WS_MAXMESSAGE bytes or more, a 64-bit length above 32 bits, or a null frame.
int ws_decode_data(WS_FRAME* frame);

// Writes a FIN frame header for opcode into the bytes before payload (the caller
// reserves 14 there) and, with mask, masks the payload in place with a random
// key. Returns the header length (2, 4 or 10, plus 4 with mask), or -1 when no
// random key could be had or an argument is unusable.
int ws_encode_data(uint8_t* payload, uint32_t length, uint8_t opcode, int mask);
