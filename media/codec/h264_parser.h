// H.264 sequence parameter set and slice header reader (ITU-T H.264 7.3.2.1.1, 7.3.3).
#pragma once

#include <cstdint>

// One NAL unit handed to the reader.
struct h264_nal_info {
    int ref_idc;            // nal_ref_idc
    uint32_t type;          // nal_unit_type
    int len;                // payload bytes
    const uint8_t* payload; // the bytes after the one-byte NAL header
};

struct h264_parser_ctx {
    int width;              // luma samples, cropping applied (0 = unknown)
    int height;
    int nal_type;           // of the last unit
    int ref_idc;            // of the last unit
    int idr_pic_id;
    int frame_num;
    int pic_order_cnt_lsb;
    int idr_i;              // 1 when the last slice was an I or SI slice of an IDR unit
    int log2_max_frame_num;
    int pic_order_cnt_type;
    int log2_max_poc_lsb;
};

// Width, height, the IDR-I flag and log2_max_frame_num to 0, the others to -1;
// log2_max_poc_lsb is left as it is.
void h264_parser_init(h264_parser_ctx* ctx);
// Reads an SPS or a slice header; new_unit (may be null) tells whether the unit
// begins a new access unit. Returns 0.
int h264_parser_parse(h264_parser_ctx* ctx, const h264_nal_info* nal, int* new_unit);
