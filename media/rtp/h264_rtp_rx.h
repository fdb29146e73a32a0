// H.264 RTP depacketiser (RFC 6184, non-interleaved mode), and the NAL-unit
// assembly helpers that the H.265 depacketiser shares.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

// Block of the H.264 and H.265 receivers: 2 MiB.
constexpr uint32_t H26X_RTP_BLOCK_SIZE = 2 * 1024 * 1024;
// Largest parameter set a slot keeps (the slot adds a 4-byte start code).
constexpr int H26X_RTP_PS_MAX = 252;

// One parameter-set slot: the unit behind 00 00 00 01; len counts the start code (0 = empty).
struct h26x_ps_slot {
    uint8_t nal[4 + H26X_RTP_PS_MAX];
    uint32_t len;
};

struct h264_rtp_rx_info {
    rtp_rx_info rtp;
    h26x_ps_slot sps;
    h26x_ps_slot pps;
};

// Zeroes the record, allocates the block and stores callback and user: 0, or -1
// when the block cannot be allocated (later packets are then dropped).
int h264_rxi_init(h264_rtp_rx_info* rx, rtp_data_cb cb, void* user);
// Frees the block and zeroes the record.
void h264_rxi_deinit(h264_rtp_rx_info* rx);

// One RTP packet of the channel; 0 for a null record or a refused header, else the
// result of h264_data_rx. The packet buffer is not modified.
int h264_rtp_rx(h264_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when dropped. Units go to the callback in Annex B form.
int h264_data_rx(h264_rtp_rx_info* rx, uint8_t* payload, int len);

// Offers one NAL unit (header first) to the empty SPS or PPS slot.
void h264_save_parameters(h264_rtp_rx_info* rx, const uint8_t* nal, int len);
// Takes the aggregation units after the STAP-A header; 1, or 0 when the packet is dropped.
int h264_handle_aggregated_packet(h264_rtp_rx_info* rx, const uint8_t* data, int len);

// Shared by the H.264 and H.265 receivers.

// Fills an empty slot with 00 00 00 01 and the unit when it is 1..252 bytes long.
void h26x_rtp_fill_slot(h26x_ps_slot* slot, const uint8_t* nal, int len);

// Offers one complete NAL unit to a codec's parameter-set slots.
typedef void (*h26x_save_fn)(void* codec_rx, const uint8_t* nal, int len);

// Appends a start code, header (header_len bytes, may be 0) and data when that fits
// below the capacity. When it does not, logs "<func>, fragment packet too big <n>!!!",
// discards the unit and sets the loss flag so its remaining packets are dropped too.
// Returns 1 when appended.
int h26x_rtp_append_nal(rtp_rx_info* rx, const uint8_t* header, int header_len,
                        const uint8_t* data, int len, const char* func);

// One fragmentation unit: start fragments open a NAL unit (start code + rebuilt
// header + data), others append their data. A loss drops every fragment up to the
// next start fragment. With the end bit and the marker the unit is delivered.
int h26x_rtp_handle_frag(rtp_rx_info* rx, bool start, bool end, const uint8_t* nal_header,
                         int header_len, const uint8_t* data, int len, const char* func);

// Aggregation units: repeated [16-bit size][NAL unit], with skip_between extra bytes
// (the H.265 DOND) between one unit and the next size. Every unit is appended behind a
// start code and offered to save; the unit so far is delivered at the end.
int h26x_rtp_handle_aggregated(rtp_rx_info* rx, const uint8_t* data, int len, int skip_between,
                               h26x_save_fn save, void* codec_rx, const char* func);
