// Plain RTP payload receiver: G.711, G.726, G.722 and Opus audio, and metadata,
// accumulated as they come and handed on at the marker or when the area fills.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

// Block of the plain receiver: 8 KiB.
constexpr uint32_t PCM_RTP_BLOCK_SIZE = 8 * 1024;

struct pcm_rtp_rx_info {
    rtp_rx_info rtp;
};

// Clears the record, allocates the block and stores callback and user; 1, or 0.
int pcm_rxi_init(pcm_rtp_rx_info* rx, rtp_data_cb cb, void* user);
void pcm_rxi_deinit(pcm_rtp_rx_info* rx);

// One RTP packet; 0 for a null record or a refused header, else pcm_data_rx's result.
int pcm_rtp_rx(pcm_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when dropped.
int pcm_data_rx(pcm_rtp_rx_info* rx, uint8_t* payload, int len);
