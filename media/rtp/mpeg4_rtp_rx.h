// MPEG-4 visual RTP depacketiser (RFC 3016): each frame handed on behind the
// stream configuration, and the decoder of the SDP's hexadecimal "config=" value.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

// Block of the MPEG-4 receiver: 2 MiB.
constexpr uint32_t MPEG4_RTP_BLOCK_SIZE = 2 * 1024 * 1024;

// The configuration bytes lie at the head of the assembly area, config_len long;
// the frame under assembly follows them (assembled_len counts the frame only).
struct mpeg4_rtp_rx_info {
    rtp_rx_info rtp;
    uint32_t config_len;
};

// Clears the record, allocates the block and stores callback and user; 1, or 0.
int mpeg4_rxi_init(mpeg4_rtp_rx_info* rx, rtp_data_cb cb, void* user);
void mpeg4_rxi_deinit(mpeg4_rtp_rx_info* rx);
// Copies the stream configuration to the head of the area; 1, or 0 when it does not fit.
int mpeg4_rxi_set_config(mpeg4_rtp_rx_info* rx, const uint8_t* config, uint32_t len);

// One RTP packet; 0 for a null record or a refused header, else mpeg4_data_rx's result.
int mpeg4_rtp_rx(mpeg4_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when dropped.
int mpeg4_data_rx(mpeg4_rtp_rx_info* rx, uint8_t* payload, int len);

// Decodes a hexadecimal text into a new array (freed by the caller with free) and
// sets size; null and size 0 for a null text or a character that is not a digit.
// A last single digit gives the high nibble of the last byte.
uint8_t* mpeg4_parse_config(const char* text, int* size);
