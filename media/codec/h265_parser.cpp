// H.265 SPS reader: profile, level, chroma format, picture size and bit depths.
#include "media/codec/h265_parser.h"

#include "base/sys_log.h"
#include "media/codec/bit_reader.h"

#include <cstring>

namespace {

// An SPS payload is first stripped of its emulation prevention bytes into a stack buffer and then
// read in bitstream order, with the profile, tier and level part consumed by a function that also
// works on its own. Each field's position depends on those before it, so unused ones must still be
// read or skipped. Results go into the context as they are read, so a return of -1 can leave
// earlier fields changed. Exp-Golomb values above 0x7FFFFFFF are clamped to stay non-negative as
// int.
int clamp_ue(uint32_t value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : int(value); }

} // namespace

void h265_read_profile_tier_level(bit_reader* br, int max_sub_layers_minus1, h265_ptl* ptl)
{
    ptl->profile_space = int(bit_read(br, 2));
    ptl->tier_flag = int(bit_read(br, 1));
    ptl->profile_idc = int(bit_read(br, 5));
    ptl->profile_compatibility_flags = bit_read(br, 32);
    // progressive, interlaced, non-packed, frame-only, 43 reserved bits and inbld
    ptl->constraint_indicator_flags = (uint64_t(bit_read(br, 16)) << 32) | bit_read(br, 32);
    ptl->level_idc = int(bit_read(br, 8));

    int profile_present[8] = {0};
    int level_present[8] = {0};
    // The presence flags of all sub-layers come before any sub-layer data, hence the two arrays
    // and the second loop.
    for (int i = 0; i < max_sub_layers_minus1 && i < 8; i++) {
        profile_present[i] = int(bit_read(br, 1));
        level_present[i] = int(bit_read(br, 1));
    }
    // Flag pairs are padded to eight once there is at least one sub-layer: with 2, four flag bits
    // are followed by 6 * 2 = 12 reserved bits. With 0 there is no padding at all.
    if (max_sub_layers_minus1 > 0)
        for (int i = max_sub_layers_minus1; i < 8; i++)
            bit_skip(br, 2);  // reserved_zero_2bits
    for (int i = 0; i < max_sub_layers_minus1 && i < 8; i++) {
        // A sub-layer profile takes 2 + 1 + 5 + 32 + 48 = 88 bits, and its level 8.
        if (profile_present[i])
            bit_skip(br, 88);
        if (level_present[i])
            bit_skip(br, 8);
    }
}

void h265_parser_init(h265_parser_ctx* ctx) { memset(ctx, 0, sizeof(*ctx)); }

int h265_extract_rbsp(const uint8_t* nal, int len, uint8_t* out)
{
    if (nal == nullptr || len <= 0)
        return 0;

    // Finds the first 00 00 followed by 00 to 03, so that the common unit without one is copied in
    // a single step.
    int i = 0;
    while (i + 2 < len && !(nal[i] == 0 && nal[i + 1] == 0 && nal[i + 2] <= 3))
        i++;
    if (i + 2 >= len) {  // no escape and no start code
        memcpy(out, nal, size_t(len));
        return len;
    }
    memcpy(out, nal, size_t(i));
    if (nal[i + 2] != 3)
        return i;  // a start code or forbidden sequence ends the unit

    int written = i;
    int zeros = 0;
    for (int j = i; j < len; j++) {
        uint8_t byte = nal[j];
        // An escaped pair cannot trigger this, because dropping the 03 resets zeros: 00 00 03 01
        // comes out as 00 00 01, while a bare 00 00 01 ends the unit.
        if (zeros >= 2 && byte <= 2) {
            written -= 2;  // the unit ends at the first of those zeros
            break;
        }
        // An 03 followed by a byte above 3 is not an escape and is kept as data.
        if (zeros >= 2 && byte == 3 && (j + 1 >= len || nal[j + 1] <= 3)) {
            zeros = 0;  // emulation prevention byte
            continue;
        }
        out[written++] = byte;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return written;
}

int h265_parser_parse(h265_parser_ctx* ctx, const uint8_t* nal, int len)
{
    // The length limit also guarantees that the RBSP, never longer than its input, fits the stack
    // buffer.
    if (nal == nullptr || len < 0 || len > H265_SPS_MAX)
        return -1;

    uint8_t rbsp[H265_SPS_MAX];
    int rbsp_len = h265_extract_rbsp(nal, len, rbsp);
    bit_reader br;
    bit_reader_init(&br, rbsp, rbsp_len);

    bit_skip(&br, 4);  // sps_video_parameter_set_id
    int max_sub_layers_minus1 = int(bit_read(&br, 3));
    if (max_sub_layers_minus1 > 6) {
        log_ios_print(LL_ERROR, "%s, sps_max_sub_layers_minus1[%d]>6!!!\r\n", __func__,
                      max_sub_layers_minus1);
        return -1;
    }
    ctx->sps_max_sub_layers_minus1 = max_sub_layers_minus1;
    bit_skip(&br, 1);  // sps_temporal_id_nesting_flag
    h265_ptl ptl;
    h265_read_profile_tier_level(&br, max_sub_layers_minus1, &ptl);
    ctx->general_profile_idc = ptl.profile_idc;
    ctx->general_level_idc = ptl.level_idc;

    ctx->sps_seq_parameter_set_id = clamp_ue(bit_read_ue(&br));
    uint32_t chroma_format_idc = bit_read_ue(&br);
    // An empty payload fails here too, as its Exp-Golomb codes read as UINT32_MAX.
    if (chroma_format_idc > 3) {
        log_ios_print(LL_ERROR, "%s, chroma_format_idc[%u]!!!\r\n", __func__, chroma_format_idc);
        return -1;
    }
    ctx->chroma_format_idc = int(chroma_format_idc);
    ctx->separate_colour_plane_flag = chroma_format_idc == 3 ? int(bit_read(&br, 1)) : 0;
    ctx->pic_width_in_luma_samples = clamp_ue(bit_read_ue(&br));
    ctx->pic_height_in_luma_samples = clamp_ue(bit_read_ue(&br));
    ctx->conformance_window_flag = int(bit_read(&br, 1));
    // Without the window flag the four offsets keep what ctx held before, which is 0 after
    // h265_parser_init.
    if (ctx->conformance_window_flag) {
        ctx->conf_win_left_offset = clamp_ue(bit_read_ue(&br));
        ctx->conf_win_right_offset = clamp_ue(bit_read_ue(&br));
        ctx->conf_win_top_offset = clamp_ue(bit_read_ue(&br));
        ctx->conf_win_bottom_offset = clamp_ue(bit_read_ue(&br));
    }
    ctx->bit_depth_luma_minus8 = clamp_ue(bit_read_ue(&br));
    ctx->bit_depth_chroma_minus8 = clamp_ue(bit_read_ue(&br));
    return 0;
}
