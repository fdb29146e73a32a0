// H.264 SPS and slice header reader: picture size, frame_num and POC fields.
#include "media/codec/h264_parser.h"

#include "media/codec/avc_util.h"
#include "media/codec/bit_reader.h"

#include <cstring>

namespace {

// RBSP bytes kept for reading; an SPS is far shorter.
constexpr int RBSP_MAX = 1024;

// Steps over one scaling list without keeping it. The deltas must still be decoded, because a next
// value of 0 ends them early and the following SPS field starts right after the last one read.
void skip_scaling_list(bit_reader* br, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size; j++) {
        if (next != 0) {
            int32_t delta = bit_read_se(br);
            // The sum is 64-bit because a damaged delta can lie near the int32 limits. The %
            // operator keeps the sign, so last 8 with delta -300 gives -36, which the step below
            // moves to 220.
            next = int((int64_t(last) + delta + 256) % 256);
            if (next < 0)
                next += 256;
        }
        last = next == 0 ? last : next;
    }
}

bool profile_has_chroma_info(uint32_t profile_idc)
{
    // Profiles whose SPS carries the chroma format, bit depth and scaling fields. Reading those
    // fields for another profile, or missing them for one of these, would shift every later field.
    static const uint32_t profiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    for (uint32_t p : profiles)
        if (p == profile_idc)
            return true;
    return false;
}

// 0 stands for unknown. An SPS cut off before its size fields reads them as UINT32_MAX, which
// makes 2^32 macroblocks and ends up here as 0.
int sane_dimension(int64_t value) { return (value > 0 && value <= 65535) ? int(value) : 0; }

void parse_sps(h264_parser_ctx* ctx, bit_reader* br)
{
    uint32_t profile_idc = bit_read(br, 8);
    bit_skip(br, 16);  // constraint flags, level_idc
    bit_read_ue(br);   // seq_parameter_set_id

    uint32_t chroma_format_idc = 1;
    bool separate_colour_plane = false;
    if (profile_has_chroma_info(profile_idc)) {
        chroma_format_idc = bit_read_ue(br);
        if (chroma_format_idc == 3)
            separate_colour_plane = bit_read(br, 1) != 0;
        bit_read_ue(br);  // bit_depth_luma_minus8
        bit_read_ue(br);  // bit_depth_chroma_minus8
        bit_skip(br, 1);  // qpprime_y_zero_transform_bypass_flag
        if (bit_read(br, 1)) {  // seq_scaling_matrix_present_flag
            // The first six lists have 16 entries and the rest 64; 4:4:4 has six of the larger
            // ones instead of two.
            int lists = chroma_format_idc != 3 ? 8 : 12;
            for (int i = 0; i < lists; i++)
                if (bit_read(br, 1))
                    skip_scaling_list(br, i < 6 ? 16 : 64);
        }
    }

    uint32_t log2_max_frame_num_minus4 = bit_read_ue(br);
    // Coded values 0 to 12 mean 4 to 16 bits. Anything larger becomes 16, which keeps the later
    // bit_read count within its limit of 32.
    ctx->log2_max_frame_num = log2_max_frame_num_minus4 <= 12 ? int(log2_max_frame_num_minus4) + 4 : 16;
    uint32_t poc_type = bit_read_ue(br);
    ctx->pic_order_cnt_type = poc_type <= 2 ? int(poc_type) : -1;
    if (poc_type == 0) {
        uint32_t minus4 = bit_read_ue(br);
        ctx->log2_max_poc_lsb = minus4 <= 12 ? int(minus4) + 4 : 16;
    } else if (poc_type == 1) {
        bit_skip(br, 1);   // delta_pic_order_always_zero_flag
        bit_read_se(br);   // offset_for_non_ref_pic
        bit_read_se(br);   // offset_for_top_to_bottom_field
        uint32_t cycle = bit_read_ue(br);
        // The cap bounds the loop when a damaged code gives a cycle as large as UINT32_MAX.
        for (uint32_t i = 0; i < cycle && i < 256; i++)
            bit_read_se(br);
    }
    bit_read_ue(br);   // max_num_ref_frames
    bit_skip(br, 1);   // gaps_in_frame_num_value_allowed_flag
    int64_t width_mbs = int64_t(bit_read_ue(br)) + 1;
    int64_t height_map_units = int64_t(bit_read_ue(br)) + 1;
    int frame_mbs_only = int(bit_read(br, 1));
    if (!frame_mbs_only)
        bit_skip(br, 1);  // mb_adaptive_frame_field_flag
    bit_skip(br, 1);      // direct_8x8_inference_flag

    int64_t crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
    if (bit_read(br, 1)) {
        crop_left = bit_read_ue(br);
        crop_right = bit_read_ue(br);
        crop_top = bit_read_ue(br);
        crop_bottom = bit_read_ue(br);
    }

    uint32_t chroma_array_type = separate_colour_plane ? 0 : chroma_format_idc;
    int sub_width = chroma_array_type == 3 ? 1 : 2;
    int sub_height = chroma_array_type == 1 ? 2 : 1;
    // Crop offsets count chroma sample steps, doubled vertically when frame_mbs_only is 0. For
    // 4:2:0 with 68 map units, frame_mbs_only 1 and crop_bottom 4, the height is 68 * 16 - 2 * 4 =
    // 1080.
    int64_t crop_unit_x = chroma_array_type == 0 ? 1 : sub_width;
    int64_t crop_unit_y = (chroma_array_type == 0 ? 1 : sub_height) * (2 - frame_mbs_only);

    ctx->width = sane_dimension(width_mbs * 16 - crop_unit_x * (crop_left + crop_right));
    ctx->height = sane_dimension((2 - frame_mbs_only) * height_map_units * 16
                                 - crop_unit_y * (crop_top + crop_bottom));
}

void parse_slice(h264_parser_ctx* ctx, const h264_nal_info* nal, bit_reader* br, int* new_unit)
{
    bit_read_ue(br);                  // first_mb_in_slice
    uint32_t slice_type = bit_read_ue(br);
    bit_read_ue(br);                  // pic_parameter_set_id
    // The width of frame_num comes from the last SPS read into ctx, so the SPS has to be parsed
    // before its slices; without one, 4 bits are taken.
    int bits = ctx->log2_max_frame_num > 0 ? ctx->log2_max_frame_num : 4;
    int frame_num = int(bit_read(br, bits));

    bool idr = nal->type == 5;
    ctx->idr_i = (idr && (slice_type == 2 || slice_type == 4 || slice_type == 7 || slice_type == 9)) ? 1 : 0;
    // ctx still holds the value of the previous slice here. After h264_parser_init it is -1, which
    // no coded frame_num equals, so the first slice sets new_unit.
    if (frame_num != ctx->frame_num)
        *new_unit = 1;
    ctx->frame_num = frame_num;

    if (idr) {
        int idr_pic_id = int(bit_read_ue(br) & 0xFFFF);
        // ctx->nal_type is still the type of the unit before this one, so the ids are compared
        // only between two IDR units in a row.
        if (ctx->nal_type == 5 && idr_pic_id != ctx->idr_pic_id)
            *new_unit = 1;
        ctx->idr_pic_id = idr_pic_id;
    }
    if (ctx->pic_order_cnt_type == 0) {
        int lsb_bits = ctx->log2_max_poc_lsb > 0 ? ctx->log2_max_poc_lsb : 4;
        int lsb = int(bit_read(br, lsb_bits));
        if (lsb != ctx->pic_order_cnt_lsb)
            *new_unit = 1;
        ctx->pic_order_cnt_lsb = lsb;
    }
}

} // namespace

void h264_parser_init(h264_parser_ctx* ctx)
{
    // The kept value is read from ctx, so a context that was never set must be cleared before this
    // call.
    int keep_poc_lsb = ctx->log2_max_poc_lsb;
    ctx->width = 0;
    ctx->height = 0;
    ctx->nal_type = -1;
    ctx->ref_idc = -1;
    ctx->idr_pic_id = -1;
    ctx->frame_num = -1;
    ctx->pic_order_cnt_lsb = -1;
    ctx->idr_i = 0;
    ctx->log2_max_frame_num = 0;
    ctx->pic_order_cnt_type = -1;
    ctx->log2_max_poc_lsb = keep_poc_lsb;
}

int h264_parser_parse(h264_parser_ctx* ctx, const h264_nal_info* nal, int* new_unit)
{
    // An SPS or PPS counts as the start of a new unit by itself; for slices parse_slice decides,
    // and other types give 0.
    int flag = (nal->type == 7 || nal->type == 8) ? 1 : 0;

    uint8_t rbsp[RBSP_MAX];
    int in_len = nal->payload != nullptr && nal->len > 0 ? nal->len : 0;
    // At most 1023 bytes are kept. A longer slice is cut, which does no harm as only its first
    // fields are read.
    int rbsp_len = remove_emulation_bytes(rbsp, sizeof(rbsp), nal->payload, in_len);
    bit_reader br;
    bit_reader_init(&br, rbsp, rbsp_len);

    if (nal->type == 7)
        parse_sps(ctx, &br);
    else if (nal->type >= 1 && nal->type <= 5)
        parse_slice(ctx, nal, &br, &flag);

    // Stored after parsing, since parse_slice needs the type of the preceding unit.
    ctx->nal_type = int(nal->type);
    ctx->ref_idc = nal->ref_idc;
    if (new_unit != nullptr)
        *new_unit = flag;
    return 0;
}
