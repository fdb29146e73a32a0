// AAC RTP depacketiser (RFC 3640 section 3.2): AU-header section, access units back
// to back, and units fragmented over several packets.
#include "media/rtp/aac_rtp_rx.h"

#include "base/sys_log.h"
#include "media/codec/bit_reader.h"
#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstring>

// Turns RTP payloads into single AAC access units, built in one fixed block. Packets pass through
// rtp_rx_record_packet into aac_data_rx, which reads the AU headers and then either collects a
// fragment or copies out whole units one at a time. assembled_len carries a partial unit from one
// packet to the next and is cleared on a loss. Init has to come first, because payloads are
// dropped while there is no block.
int aac_rxi_init(aac_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, AAC_RTP_BLOCK_SIZE, cb, user);
}

void aac_rxi_deinit(aac_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int aac_rtp_rx(aac_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, aac_data_rx);
}

int aac_data_rx(aac_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    uint32_t size_bits = rx->size_length;
    uint32_t index_bits = rx->index_length;
    uint32_t delta_bits = rx->index_delta_length;
    if (payload == nullptr || rtp->area == nullptr || size_bits == 0 || size_bits > 32 ||
        index_bits > 32 || delta_bits > 32)
        return 0;

    // A unit fragmented over packets cannot be completed across a loss.
    if (rtp_rx_loss(rtp)) {
        rtp->assembled_len = 0;
        rtp_rx_clear_loss(rtp);
    }
    if (len < 2)
        return 0;

    uint32_t headers_bits = (uint32_t(payload[0]) << 8) | payload[1];
    // The section length is given in bits and padded to whole bytes: 16 bits take 2 bytes, 20 bits
    // take 3.
    uint32_t headers_bytes = (headers_bits + 7) / 8;
    if (uint32_t(len) - 2 < headers_bytes)
        return 0;
    // A section too short for its first header holds no unit; leaving here also keeps the
    // subtraction below from wrapping.
    if (headers_bits < size_bits + index_bits || size_bits + delta_bits < 1)
        return 1;

    // The first header carries index_bits, later ones delta_bits. With 13, 3 and 3, a 48-bit
    // section gives 1 + (48 - 16) / 16 = 3 units.
    uint32_t header_count = 1 + (headers_bits - size_bits - index_bits) / (size_bits + delta_bits);
    bit_reader headers;
    bit_reader_init(&headers, payload + 2, int(headers_bytes));
    const uint8_t* data = payload + 2 + headers_bytes;
    uint32_t remaining = uint32_t(len) - 2 - headers_bytes;

    uint32_t first_size = bit_read(&headers, int(size_bits));
    bit_read(&headers, int(index_bits));  // AU-Index: units come in header order

    // A lone header that announces more than the packet holds marks a fragment: AU-size 1000 may
    // arrive as 600 and then 400 bytes, each below 1000.
    if (header_count == 1 && remaining < first_size) {
        // One fragment of a unit.
        if (first_size > rtp->capacity)
            return 0;
        if (uint64_t(rtp->assembled_len) + remaining > rtp->capacity) {
            log_ios_print(LL_ERROR, "%s, buffer overflow! offset=%d, len=%d, buf_len=%d\r\n", __func__,
                          int(rtp->assembled_len), int(remaining), int(rtp->capacity));
            rtp->assembled_len = 0;
            rtp->state |= RTP_RX_LOSS;
            return 0;
        }
        memcpy(rtp->area + rtp->assembled_len, data, remaining);
        rtp->assembled_len += remaining;
        if (rtp_rx_marker(rtp)) {
            // A unit whose first fragments were lost comes up short here, say 400 of 1000 bytes,
            // and is discarded instead of delivered.
            if (rtp->assembled_len == first_size)
                rtp_rx_deliver(rtp);
            rtp->assembled_len = 0;
        }
        return 1;
    }

    // Whole units back to back; a fragment collected earlier cannot go on now.
    rtp->assembled_len = 0;
    uint32_t au_size = first_size;
    for (uint32_t i = 0; i < header_count; i++) {
        if (i > 0) {
            au_size = bit_read(&headers, int(size_bits));
            bit_read(&headers, int(delta_bits));
        }
        // Units delivered in earlier passes stay delivered; only this one and those behind it are
        // dropped.
        if (remaining < au_size)
            return 0;
        if (au_size > rtp->capacity) {
            log_ios_print(LL_ERROR, "%s, buffer overflow! len=%d, buf_len=%d\r\n", __func__, int(au_size),
                          int(rtp->capacity));
            return 0;
        }
        if (au_size > 0) {  // an empty unit would read as end of stream downstream
            memcpy(rtp->area, data, au_size);
            rtp->assembled_len = au_size;
            rtp_rx_deliver(rtp);
        }
        data += au_size;
        remaining -= au_size;
    }
    return 1;
}

namespace {

// The AAC-hbr lengths until the SDP says otherwise.
int init_hbr(aac_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    // The init clears the record, so the lengths must be set after it.
    int ok = aac_rxi_init(rx, cb, user);
    rx->size_length = 13;
    rx->index_length = 3;
    rx->index_delta_length = 3;
    return ok;
}

} // namespace

extern const rtp_depacketiser aac_rtp_depacketiser =
    rtp_make_depacketiser<aac_rtp_rx_info, init_hbr, aac_rxi_deinit, aac_rtp_rx>("MPEG4-GENERIC", RTP_MEDIA_AUDIO,
                                                                                  AUDIO_CODEC_AAC);
