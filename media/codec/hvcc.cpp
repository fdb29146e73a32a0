// HEVC decoder configuration record fields from a VPS (H.265 7.3.2.1) and a PPS (7.3.2.3).
#include "media/codec/hvcc.h"

#include "media/codec/bit_reader.h"
#include "media/codec/h265_parser.h"

#include <cstring>

namespace {

// The RBSP after the 2-byte header of a unit of the given type; its length or -1.
int unit_rbsp(const uint8_t* nal, int len, int type, uint8_t* rbsp)
{
    if (nal == nullptr || len < 2 || len > H265_SPS_MAX || ((nal[0] >> 1) & 0x3F) != type)
        return -1;
    return h265_extract_rbsp(nal + 2, len - 2, rbsp);
}

} // namespace

void hvcc_init(hvcc_config* hvcc)
{
    memset(hvcc, 0, sizeof(*hvcc));
    hvcc->configuration_version = 1;
    hvcc->length_size_minus_one = 3;
    hvcc->general_profile_compatibility_flags = 0xFFFFFFFFu;
    hvcc->general_constraint_indicator_flags = 0xFFFFFFFFFFFFull;
    hvcc->min_spatial_segmentation_idc = 4097;
}

int hvcc_parse_vps(hvcc_config* hvcc, const uint8_t* nal, int len)
{
    uint8_t rbsp[H265_SPS_MAX];
    int rbsp_len = unit_rbsp(nal, len, 32, rbsp);
    if (rbsp_len < 0)
        return -1;
    bit_reader br;
    bit_reader_init(&br, rbsp, rbsp_len);
    bit_skip(&br, 4 + 2 + 6);  // vps_video_parameter_set_id, reserved, vps_max_layers_minus1
    int max_sub_layers_minus1 = int(bit_read(&br, 3));
    int temporal_id_nesting = int(bit_read(&br, 1));
    bit_skip(&br, 16);         // vps_reserved_0xffff_16bits

    h265_ptl ptl;
    h265_read_profile_tier_level(&br, max_sub_layers_minus1, &ptl);

    // Several parameter sets: the record describes what all of them need.
    if (max_sub_layers_minus1 + 1 > hvcc->num_temporal_layers)
        hvcc->num_temporal_layers = uint8_t(max_sub_layers_minus1 + 1);
    hvcc->temporal_id_nested = uint8_t(temporal_id_nesting);
    hvcc->general_profile_space = uint8_t(ptl.profile_space);
    if (ptl.tier_flag > hvcc->general_tier_flag) {
        hvcc->general_tier_flag = uint8_t(ptl.tier_flag);
        hvcc->general_level_idc = uint8_t(ptl.level_idc);
    } else if (ptl.tier_flag == hvcc->general_tier_flag && ptl.level_idc > hvcc->general_level_idc) {
        hvcc->general_level_idc = uint8_t(ptl.level_idc);
    }
    if (ptl.profile_idc > hvcc->general_profile_idc)
        hvcc->general_profile_idc = uint8_t(ptl.profile_idc);
    hvcc->general_profile_compatibility_flags &= ptl.profile_compatibility_flags;
    hvcc->general_constraint_indicator_flags &= ptl.constraint_indicator_flags;
    return 0;
}

int hvcc_parse_pps(hvcc_config* hvcc, const uint8_t* nal, int len)
{
    uint8_t rbsp[H265_SPS_MAX];
    int rbsp_len = unit_rbsp(nal, len, 34, rbsp);
    if (rbsp_len < 0)
        return -1;
    bit_reader br;
    bit_reader_init(&br, rbsp, rbsp_len);
    bit_read_ue(&br);   // pps_pic_parameter_set_id
    bit_read_ue(&br);   // pps_seq_parameter_set_id
    bit_skip(&br, 1 + 1 + 3 + 1 + 1);  // dependent slices, output flag, extra bits, sign hiding, cabac init
    bit_read_ue(&br);   // num_ref_idx_l0_default_active_minus1
    bit_read_ue(&br);   // num_ref_idx_l1_default_active_minus1
    bit_read_se(&br);   // init_qp_minus26
    bit_skip(&br, 2);   // constrained_intra_pred_flag, transform_skip_enabled_flag
    if (bit_read(&br, 1))  // cu_qp_delta_enabled_flag
        bit_read_ue(&br);  // diff_cu_qp_delta_depth
    bit_read_se(&br);   // pps_cb_qp_offset
    bit_read_se(&br);   // pps_cr_qp_offset
    bit_skip(&br, 4);   // slice chroma offsets, weighted pred, weighted bipred, transquant bypass
    int tiles = int(bit_read(&br, 1));
    int wavefront = int(bit_read(&br, 1));

    if (tiles && wavefront)
        hvcc->parallelism_type = 0;
    else if (wavefront)
        hvcc->parallelism_type = 3;
    else if (tiles)
        hvcc->parallelism_type = 2;
    else
        hvcc->parallelism_type = 1;
    return 0;
}
