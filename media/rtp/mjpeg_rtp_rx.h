// JPEG RTP depacketiser (RFC 2435): rebuilds complete JFIF images.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

// Block of the JPEG receiver: 2 MiB.
constexpr uint32_t MJPEG_RTP_BLOCK_SIZE = 2 * 1024 * 1024;

struct mjpeg_rtp_rx_info {
    rtp_rx_info rtp;
    uint32_t default_width;   // from the SDP; used when a packet says 0 (0 = unknown)
    uint32_t default_height;
    uint32_t header_len;      // JPEG header of the image under assembly; 0 = none under assembly
};

// Clears the record, allocates the block and stores callback and user; 1, or 0 when
// the block cannot be allocated.
int mjpeg_rxi_init(mjpeg_rtp_rx_info* rx, rtp_data_cb cb, void* user);
void mjpeg_rxi_deinit(mjpeg_rtp_rx_info* rx);

// One RTP packet; 0 for a null record or a refused header, else mjpeg_data_rx's result.
int mjpeg_rtp_rx(mjpeg_rtp_rx_info* rx, uint8_t* packet, int len);
// One payload: 1 when taken, 0 when dropped. An image with a missing or misplaced
// packet is dropped whole; delivered images always begin with their JPEG header.
int mjpeg_data_rx(mjpeg_rtp_rx_info* rx, uint8_t* payload, int len);
