// H.265 RTP depacketiser (RFC 7798): single NAL units, aggregation packets (type 48)
// and fragmentation units (type 49), with or without decoding order numbers.
#include "media/rtp/h265_rtp_rx.h"

#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstring>

namespace {

void save_h265(void* codec_rx, const uint8_t* nal, int len)
{
    h265_save_parameters(static_cast<h265_rtp_rx_info*>(codec_rx), nal, len);
}

bool needs_parameters(const h265_rtp_rx_info* rx)
{
    return rx->vps.len == 0 || rx->sps.len == 0 || rx->pps.len == 0;
}

// Offers a unit given as its 2-byte header and the data behind it.
void offer_split_unit(h265_rtp_rx_info* rx, const uint8_t header[2], const uint8_t* data, int len)
{
    if (len + 2 > H26X_RTP_PS_MAX)
        return;
    uint8_t unit[H26X_RTP_PS_MAX];
    unit[0] = header[0];
    unit[1] = header[1];
    if (len > 0)
        memcpy(unit + 2, data, size_t(len));
    h265_save_parameters(rx, unit, len + 2);
}

} // namespace

int h265_rxi_init(h265_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, H26X_RTP_BLOCK_SIZE, cb, user) ? 0 : -1;
}

void h265_rxi_deinit(h265_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int h265_rtp_rx(h265_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, h265_data_rx);
}

void h265_save_parameters(h265_rtp_rx_info* rx, const uint8_t* nal, int len)
{
    if (len < 2)
        return;
    int type = (nal[0] >> 1) & 0x3F;
    if (type == 32)
        h26x_rtp_fill_slot(&rx->vps, nal, len);
    else if (type == 33)
        h26x_rtp_fill_slot(&rx->sps, nal, len);
    else if (type == 34)
        h26x_rtp_fill_slot(&rx->pps, nal, len);
}

int h265_handle_aggregated_packet(h265_rtp_rx_info* rx, const uint8_t* data, int len)
{
    return h26x_rtp_handle_aggregated(&rx->rtp, data, len, rx->donl ? 1 : 0,
                                      needs_parameters(rx) ? save_h265 : nullptr, rx, __func__);
}

int h265_data_rx(h265_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || rtp->area == nullptr)
        return 0;
    if (rtp_rx_loss(rtp))
        rtp->assembled_len = 0;  // the unit under assembly has a hole
    if (len < 2)
        return 0;

    // With decoding order numbers every packet except a continuation fragment
    // carries a 2-byte DONL after its payload header.
    int donl_len = rx->donl ? 2 : 0;
    int type = (payload[0] >> 1) & 0x3F;

    if (type == 48) {  // aggregation packet
        if (len < 2 + donl_len)
            return 0;
        rtp_rx_clear_loss(rtp);
        return h265_handle_aggregated_packet(rx, payload + 2 + donl_len, len - 2 - donl_len);
    }

    if (type == 49) {  // fragmentation unit
        if (len < 3)
            return 0;
        uint8_t fu = payload[2];
        bool start = (fu & 0x80) != 0;
        bool end = (fu & 0x40) != 0;
        uint8_t header[2] = {uint8_t((payload[0] & 0x81) | ((fu & 0x3F) << 1)), payload[1]};
        const uint8_t* data = payload + 3;
        int data_len = len - 3;
        if (start) {
            if (data_len < donl_len)
                return 0;
            data += donl_len;
            data_len -= donl_len;
            if (end && needs_parameters(rx))
                offer_split_unit(rx, header, data, data_len);
        }
        return h26x_rtp_handle_frag(rtp, start, end, header, start ? 2 : 0, data, data_len,
                                    "h265_data_rx");
    }

    // A single NAL unit; its DONL, when present, sits between header and data.
    if (len < 2 + donl_len)
        return 0;
    rtp_rx_clear_loss(rtp);
    const uint8_t* data = payload + 2 + donl_len;
    int data_len = len - 2 - donl_len;
    if (needs_parameters(rx))
        offer_split_unit(rx, payload, data, data_len);
    if (!h26x_rtp_append_nal(rtp, payload, 2, data, data_len, "h265_data_rx"))
        return 0;
    if (rtp_rx_marker(rtp))
        rtp_rx_deliver(rtp);
    return 1;
}

extern const rtp_depacketiser h265_rtp_depacketiser =
    rtp_make_depacketiser<h265_rtp_rx_info, h265_rxi_init, h265_rxi_deinit, h265_rtp_rx, 0>(
        "H265", RTP_MEDIA_VIDEO, VIDEO_CODEC_H265);
