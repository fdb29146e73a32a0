// AAC RTP depacketiser (RFC 3640, AU-header modes such as AAC-hbr): one access unit per callback.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

// Block of the AAC receiver: 8 KiB.
constexpr uint32_t AAC_RTP_BLOCK_SIZE = 8 * 1024;

// The lengths come from the SDP fmtp (13, 3, 3 for AAC-hbr); sizeLength 0 means no AU
// headers are expected and every payload is dropped. Lengths above 32 bits are refused.
struct aac_rtp_rx_info {
    rtp_rx_info rtp;
    uint32_t size_length;         // bits of AU-size
    uint32_t index_length;        // bits of AU-Index
    uint32_t index_delta_length;  // bits of AU-Index-delta
};

// Clears the record, allocates the block and stores callback and user; 1, or 0.
int aac_rxi_init(aac_rtp_rx_info* rx, rtp_data_cb cb, void* user);
void aac_rxi_deinit(aac_rtp_rx_info* rx);

// One RTP packet; 0 for a null record or a refused header, else aac_data_rx's result.
int aac_rtp_rx(aac_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when (the rest of) it was dropped.
int aac_data_rx(aac_rtp_rx_info* rx, uint8_t* payload, int len);
