// H.265 sequence parameter set reader (ITU-T H.265 7.3.2.2), as far as the bit depths.
#pragma once

#include <cstdint>

// Largest SPS payload the reader takes.
constexpr int H265_SPS_MAX = 512;

struct h265_parser_ctx {
    int reserved;
    int general_profile_idc;
    int general_level_idc;
    int separate_colour_plane_flag;
    int pic_width_in_luma_samples;
    int pic_height_in_luma_samples;   // the conformance window is not applied
    int sps_max_sub_layers_minus1;
    int sps_seq_parameter_set_id;
    int chroma_format_idc;
    int conformance_window_flag;
    int conf_win_left_offset;
    int conf_win_right_offset;
    int conf_win_top_offset;
    int conf_win_bottom_offset;
    int bit_depth_luma_minus8;
    int bit_depth_chroma_minus8;
};

// General profile, tier and level of a profile_tier_level() structure (H.265 7.3.3).
struct h265_ptl {
    int profile_space;
    int tier_flag;
    int profile_idc;
    uint32_t profile_compatibility_flags;
    uint64_t constraint_indicator_flags;  // 48 bits
    int level_idc;
};

struct bit_reader;
// Reads profile_tier_level(1, max_sub_layers_minus1) and skips its sub-layer parts.
void h265_read_profile_tier_level(bit_reader* br, int max_sub_layers_minus1, h265_ptl* ptl);

void h265_parser_init(h265_parser_ctx* ctx);
// Reads an SPS payload (the bytes after the 2-byte NAL header); 0, or -1 for a payload
// over 512 bytes, sps_max_sub_layers_minus1 of 7 or chroma_format_idc above 3.
int h265_parser_parse(h265_parser_ctx* ctx, const uint8_t* nal, int len);
// Copies the RBSP of a NAL unit into out (at least len bytes) and returns its length.
int h265_extract_rbsp(const uint8_t* nal, int len, uint8_t* out);
