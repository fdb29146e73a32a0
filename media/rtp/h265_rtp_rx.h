// H.265 RTP depacketiser (RFC 7798): single NAL units, aggregation packets and
// fragmentation units, rebuilt into Annex B access units.
#pragma once

#include "media/rtp/h264_rtp_rx.h"

#include <cstdint>

struct h265_rtp_rx_info {
    rtp_rx_info rtp;
    uint8_t donl;  // 1 when the stream carries decoding order numbers (sprop-max-don-diff > 0)
    h26x_ps_slot vps;
    h26x_ps_slot sps;
    h26x_ps_slot pps;
};

// Zeroes the record, allocates the block and stores callback and user: 0, or -1
// when the block cannot be allocated (later packets are then dropped).
int h265_rxi_init(h265_rtp_rx_info* rx, rtp_data_cb cb, void* user);
// Frees the block and zeroes the record.
void h265_rxi_deinit(h265_rtp_rx_info* rx);

// One RTP packet; 0 for a null record or a refused header, else h265_data_rx's result.
int h265_rtp_rx(h265_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when dropped.
int h265_data_rx(h265_rtp_rx_info* rx, uint8_t* payload, int len);

// Offers one NAL unit (2-byte header first) to the empty VPS, SPS or PPS slot.
void h265_save_parameters(h265_rtp_rx_info* rx, const uint8_t* nal, int len);
// Takes the aggregation units after the payload header (and DONL); 1, or 0 when dropped.
int h265_handle_aggregated_packet(h265_rtp_rx_info* rx, const uint8_t* data, int len);
