// Codec-agnostic RTP receive (RFC 3550): header check, payload location and loss tracking.
#include "media/rtp/rtp_rx.h"

#include "base/byte_order.h"
#include "base/sys_log.h"

#include <cstdlib>
#include <cstring>

// Checks an RTP packet, locates its payload and tracks sequence numbers, and manages the block in
// which depacketisers assemble units. Header, extension and padding are all checked before the
// record is first written, so a refused packet leaves it untouched. A taken packet leaves its
// payload pointer, timestamp and state bits in the record, where the depacketiser reads them
// before it calls rtp_rx_deliver.
int rtp_data_rx(rtp_rx_info* rx, uint8_t* packet, int len)
{
    if (rx == nullptr || packet == nullptr || len < 12)
        return 0;

    // For example 0x80E01234 reads as version 2, no padding, extension or CSRC, marker set,
    // payload type 96 and sequence number 0x1234.
    uint32_t head = net_read_uint32(packet);
    if ((head >> 30) != 2)
        return 0;

    bool padding = (head >> 29) & 1;
    bool extension = (head >> 28) & 1;
    int csrc_count = (head >> 24) & 0x0F;
    bool marker = (head >> 23) & 1;
    uint32_t payload_type = (head >> 16) & 0x7F;
    uint32_t seq = head & 0xFFFF;

    int offset = 12 + 4 * csrc_count;
    if (offset > len)
        return 0;

    if (extension) {
        if (len - offset < 4)
            return 0;
        // The extension's length field counts 32-bit words after its own 4-byte header, so a value
        // of 3 skips 4 + 12 bytes.
        int ext_bytes = int(net_read_uint16(packet + offset + 2)) * 4;
        offset += 4;
        if (len - offset < ext_bytes)
            return 0;
        offset += ext_bytes;
    }

    int payload_len = len - offset;
    if (padding) {
        if (payload_len < 1)
            return 0;
        // The last byte tells how many padding bytes there are, itself included. Padding may fill
        // the whole payload, which leaves a length of 0.
        int pad = packet[len - 1];
        if (pad > payload_len)
            return 0;
        payload_len -= pad;
    }

    uint32_t stored_pt = rtp_rx_payload_type(rx);
    if (stored_pt == 0) {
        rx->state = (rx->state & ~RTP_RX_PT_MASK) | (payload_type << RTP_RX_PT_SHIFT);
    } else if (stored_pt != payload_type) {
        // A new stream: its numbering starts afresh, so the next packet is not checked.
        rx->state = (rx->state & ~(RTP_RX_PT_MASK | RTP_RX_SEQ_KNOWN | RTP_RX_LOSS))
            | (payload_type << RTP_RX_PT_SHIFT);
    }

    uint32_t ssrc = net_read_uint32(packet + 8);
    if (rx->ssrc != 0 && rx->ssrc != ssrc)
        log_ios_print(LL_WARN, "%s, prev ssrc[%u], cur ssrc[%u]!!!\r\n", __func__, rx->ssrc, ssrc);
    rx->ssrc = ssrc;

    // Only the next number is in order: any gap, repeat or step back means the unit
    // under assembly may have a hole. The flag stays until the depacketiser resyncs.
    if (rx->state & RTP_RX_SEQ_KNOWN) {
        // The mask handles the wrap: after 65535 the number in order is 0.
        uint32_t prev = rtp_rx_seq(rx);
        if (seq != ((prev + 1) & 0xFFFF)) {
            rx->state |= RTP_RX_LOSS;
            log_ios_print(LL_WARN, "%s RTP LOSS prev=%u cur=%u\r\n", __func__, prev, seq);
        }
    }

    rx->state = (rx->state & ~(0xFFFFu << RTP_RX_SEQ_SHIFT) & ~RTP_RX_MARKER)
        | (seq << RTP_RX_SEQ_SHIFT) | RTP_RX_SEQ_KNOWN | (marker ? RTP_RX_MARKER : 0);
    rx->timestamp = net_read_uint32(packet + 4);
    // Points into the caller's packet without a copy, so it is valid only as long as that buffer.
    rx->payload = packet + offset;
    rx->payload_len = payload_len;
    return 1;
}

int rtp_rx_alloc(rtp_rx_info* rx, uint32_t block_size, rtp_data_cb cb, void* user)
{
    memset(rx, 0, sizeof(*rx));
    rx->block = static_cast<uint8_t*>(malloc(block_size));
    if (rx->block == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc %u failed\r\n", __func__, block_size);
        return 0;
    }
    rx->area = rx->block + RTP_RX_BLOCK_RESERVED;
    // block_size must exceed the reserved bytes, or this unsigned subtraction wraps.
    rx->capacity = block_size - RTP_RX_BLOCK_RESERVED;
    rx->data_cb = cb;
    rx->user = user;
    return 1;
}

void rtp_rx_free(rtp_rx_info* rx)
{
    free(rx->block);
    memset(rx, 0, sizeof(*rx));
}

void rtp_rx_deliver(rtp_rx_info* rx)
{
    uint32_t len = rx->assembled_len;
    // Emptied before the callback runs, so the callback already sees a record with no unit under
    // assembly.
    rx->assembled_len = 0;
    if (rx->data_cb != nullptr)
        rx->data_cb(rx->area, int(len), rx->timestamp, rtp_rx_seq(rx), rx->user);
}
