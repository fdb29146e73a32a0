// H.264 RTP depacketiser (RFC 6184, non-interleaved mode): single NAL units,
// STAP-A and FU-A, rebuilt into Annex B access units.
#include "media/rtp/h264_rtp_rx.h"

#include "base/byte_order.h"
#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstring>

namespace {

const uint8_t start_code[4] = {0, 0, 0, 1};

void save_h264(void* codec_rx, const uint8_t* nal, int len)
{
    h264_save_parameters(static_cast<h264_rtp_rx_info*>(codec_rx), nal, len);
}

bool needs_parameters(const h264_rtp_rx_info* rx) { return rx->sps.len == 0 || rx->pps.len == 0; }

// Whether a unit under assembly of needed bytes stays below the capacity. When it
// does not, part of the unit is gone: it is dropped with the rest of its packets
// (the loss flag holds them off until the next start).
bool room_for(rtp_rx_info* rx, uint64_t needed, const char* func, bool aggregate)
{
    if (rx->area != nullptr && needed < rx->capacity)
        return true;
    if (aggregate)
        log_ios_print(LL_ERROR, "%s, packet too big %d!!!", func, int(needed));
    else
        log_ios_print(LL_ERROR, "%s, fragment packet too big %d!!!", func, int(needed));
    rx->assembled_len = 0;
    rx->state |= RTP_RX_LOSS;
    return false;
}

} // namespace

void h26x_rtp_fill_slot(h26x_ps_slot* slot, const uint8_t* nal, int len)
{
    if (slot->len != 0 || len < 1 || len > H26X_RTP_PS_MAX)
        return;
    memcpy(slot->nal, start_code, 4);
    memcpy(slot->nal + 4, nal, size_t(len));
    slot->len = uint32_t(len) + 4;
}

int h26x_rtp_append_nal(rtp_rx_info* rx, const uint8_t* header, int header_len,
                        const uint8_t* data, int len, const char* func)
{
    uint64_t needed = uint64_t(rx->assembled_len) + uint64_t(header_len) + uint64_t(len) + 4;
    if (!room_for(rx, needed, func, false))
        return 0;
    uint8_t* out = rx->area + rx->assembled_len;
    memcpy(out, start_code, 4);
    if (header_len > 0)
        memcpy(out + 4, header, size_t(header_len));
    if (len > 0)
        memcpy(out + 4 + header_len, data, size_t(len));
    rx->assembled_len = uint32_t(needed);
    return 1;
}

int h26x_rtp_handle_frag(rtp_rx_info* rx, bool start, bool end, const uint8_t* nal_header,
                         int header_len, const uint8_t* data, int len, const char* func)
{
    if (rtp_rx_loss(rx)) {
        rx->assembled_len = 0;
        if (!start)
            return 0;  // the unit this fragment belongs to has a hole
        rtp_rx_clear_loss(rx);
    }

    if (start) {
        if (!h26x_rtp_append_nal(rx, nal_header, header_len, data, len, func))
            return 0;
    } else {
        if (!room_for(rx, uint64_t(rx->assembled_len) + uint64_t(len) + 4, func, false))
            return 0;
        if (len > 0)
            memcpy(rx->area + rx->assembled_len, data, size_t(len));
        rx->assembled_len += uint32_t(len);
    }

    if (end && rtp_rx_marker(rx))
        rtp_rx_deliver(rx);
    return 1;
}

int h26x_rtp_handle_aggregated(rtp_rx_info* rx, const uint8_t* data, int len, int skip_between,
                               h26x_save_fn save, void* codec_rx, const char* func)
{
    const uint8_t* p = data;
    int remaining = len;
    while (remaining > 2) {
        int nal_size = int(net_read_uint16(p));
        if (nal_size > remaining - 2) {
            log_ios_print(LL_ERROR, "%s, nal size exceeds length: %d %d\n", func, nal_size,
                          remaining - 2);
            return 0;
        }
        const uint8_t* nal = p + 2;
        if (nal_size > 0) {
            if (save != nullptr)
                save(codec_rx, nal, nal_size);
            if (!room_for(rx, uint64_t(rx->assembled_len) + uint64_t(nal_size) + 4, func, true))
                return 0;
            memcpy(rx->area + rx->assembled_len, start_code, 4);
            memcpy(rx->area + rx->assembled_len + 4, nal, size_t(nal_size));
            rx->assembled_len += uint32_t(nal_size) + 4;
        }
        p += nal_size + 2;
        remaining -= nal_size + 2;
        // The DOND byte of the next unit, where the stream carries decoding order numbers.
        int skip = remaining < skip_between ? remaining : skip_between;
        p += skip;
        remaining -= skip;
    }

    // Aggregates carry whole units and are handed on at once, marker or not;
    // an empty unit is never handed on (a decoder takes it for end of stream).
    if (rx->assembled_len > 0)
        rtp_rx_deliver(rx);
    return 1;
}

int h264_rxi_init(h264_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, H26X_RTP_BLOCK_SIZE, cb, user) ? 0 : -1;
}

void h264_rxi_deinit(h264_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int h264_rtp_rx(h264_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, h264_data_rx);
}

void h264_save_parameters(h264_rtp_rx_info* rx, const uint8_t* nal, int len)
{
    if (len < 1)
        return;
    int type = nal[0] & 0x1F;
    if (type == 7)
        h26x_rtp_fill_slot(&rx->sps, nal, len);
    else if (type == 8)
        h26x_rtp_fill_slot(&rx->pps, nal, len);
}

int h264_handle_aggregated_packet(h264_rtp_rx_info* rx, const uint8_t* data, int len)
{
    return h26x_rtp_handle_aggregated(&rx->rtp, data, len, 0, needs_parameters(rx) ? save_h264 : nullptr,
                                      rx, __func__);
}

int h264_data_rx(h264_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || len < 1 || rtp->area == nullptr)
        return 0;

    int type = payload[0] & 0x1F;
    switch (type) {
    case 24:  // STAP-A: whole units, a point to start again after a loss
        if (rtp_rx_loss(rtp)) {
            rtp->assembled_len = 0;
            rtp_rx_clear_loss(rtp);
        }
        return h264_handle_aggregated_packet(rx, payload + 1, len - 1);

    case 28:
    case 29: {  // FU-A, FU-B
        if (len < 2) {
            if (rtp_rx_loss(rtp))
                rtp->assembled_len = 0;
            return 0;
        }
        uint8_t fu = payload[1];
        bool start = (fu & 0x80) != 0;
        bool end = (fu & 0x40) != 0;
        uint8_t nal_header = uint8_t((payload[0] & 0xE0) | (fu & 0x1F));
        if (start && end && needs_parameters(rx)) {
            // A whole unit in one fragment: offer it as it will be assembled.
            uint8_t unit[1 + H26X_RTP_PS_MAX];
            if (len - 2 < H26X_RTP_PS_MAX) {
                unit[0] = nal_header;
                memcpy(unit + 1, payload + 2, size_t(len - 2));
                h264_save_parameters(rx, unit, len - 1);
            }
        }
        return h26x_rtp_handle_frag(rtp, start, end, &nal_header, start ? 1 : 0, payload + 2,
                                    len - 2, "h264_data_rx");
    }

    case 25:
    case 26:
    case 27:
        // STAP-B and MTAPs belong to the interleaved mode, which is not negotiated.
        if (rtp_rx_loss(rtp))
            rtp->assembled_len = 0;
        return 0;

    default:  // a single NAL unit
        if (rtp_rx_loss(rtp)) {
            rtp->assembled_len = 0;
            rtp_rx_clear_loss(rtp);
        }
        if (needs_parameters(rx))
            h264_save_parameters(rx, payload, len);
        if (!h26x_rtp_append_nal(rtp, nullptr, 0, payload, len, "h264_data_rx"))
            return 0;
        if (rtp_rx_marker(rtp))
            rtp_rx_deliver(rtp);
        return 1;
    }
}

extern const rtp_depacketiser h264_rtp_depacketiser =
    rtp_make_depacketiser<h264_rtp_rx_info, h264_rxi_init, h264_rxi_deinit, h264_rtp_rx, 0>(
        "H264", RTP_MEDIA_VIDEO, VIDEO_CODEC_H264);
