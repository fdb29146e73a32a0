// JPEG headers for RTP JPEG payloads (RFC 2435 section 3.1 and Appendix A): the
// quantisation tables of a Q factor and the JFIF header put in front of each image.
#pragma once

#include <cstdint>

// Most table bytes a header takes: two 8-bit tables of 64 entries.
constexpr int MJPEG_QTABLES_MAX = 128;

// Bytes mjpeg_create_header writes for table_len (0..128) table bytes and a restart
// interval (0 = none): 490 + table_len for one table, 495 + table_len for two, + 6 with DRI.
int mjpeg_compute_header_size(int table_len, int restart_interval);

// Writes SOI, APP0 (JFIF 1.01), DRI when restart_interval is not 0, DQT (one table for
// at most 64 bytes, else two), SOF0, the four standard Huffman tables and SOS.
// type_bit 0 is 4:2:2, 1 is 4:2:0. Returns the length written, 0 when table_len is
// outside 1..128 (nothing is written then). buffer must hold mjpeg_compute_header_size bytes.
int mjpeg_create_header(uint8_t* buffer, int type_bit, int width, int height, const uint8_t* tables,
                        int table_len, int restart_interval);

// Writes the 64 luminance and 64 chrominance table bytes (zigzag order) of factor Q.
void mjpeg_make_default_qtables(uint8_t* buffer, int q);
