// HEVC decoder configuration record (ISO/IEC 14496-15 8.3.3.1) filled from a VPS and a PPS.
#pragma once

#include <cstdint>

struct hvcc_config {
    uint8_t configuration_version;
    uint8_t general_profile_space;
    uint8_t general_tier_flag;
    uint8_t general_profile_idc;
    uint32_t general_profile_compatibility_flags;
    uint64_t general_constraint_indicator_flags;  // 48 bits
    uint8_t general_level_idc;
    uint16_t min_spatial_segmentation_idc;
    uint8_t parallelism_type;  // 0 mixed or unknown, 1 slices, 2 tiles, 3 wavefront
    uint8_t num_temporal_layers;
    uint8_t temporal_id_nested;
    uint8_t length_size_minus_one;
};

// Version 1, length size minus one 3, every compatibility and constraint flag set
// (the VPS narrows them), min_spatial_segmentation_idc 4097 (above its range: not yet known).
void hvcc_init(hvcc_config* hvcc);
// Merges the profile, tier, level and temporal layers of a VPS unit (2-byte NAL header
// first, no start code). 0, or -1 for a unit that is not a VPS or is over 512 bytes.
int hvcc_parse_vps(hvcc_config* hvcc, const uint8_t* nal, int len);
// Takes the parallelism type from a PPS unit; 0, or -1 as above.
int hvcc_parse_pps(hvcc_config* hvcc, const uint8_t* nal, int len);
