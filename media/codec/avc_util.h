// Annex B byte-stream utilities for H.264 and H.265 frames: start codes, NAL unit
// splitting and types, parameter-set collection and the decodable-frame test.
#pragma once

#include <cstdint>

// Bytes of one parameter-set slot (the unit with its start code).
constexpr int H26X_PARAM_SET_MAX = 512;

// Parameter sets of one stream; a slot is filled once and never replaced.
struct h26x_param_sets {
    uint8_t vps[H26X_PARAM_SET_MAX];
    uint32_t vps_len;  // 0 = empty
    uint8_t sps[H26X_PARAM_SET_MAX];
    uint32_t sps_len;
    uint8_t pps[H26X_PARAM_SET_MAX];
    uint32_t pps_len;
};

// The next start code in [begin, end): at its 00 00 01, or one byte earlier when a
// zero byte precedes it there (and it is not at begin); end when there is none.
const uint8_t* avc_find_startcode(const uint8_t* begin, const uint8_t* end);

// For the unit at the head of the buffer: start_code_len is 4, 3 or 0; unit_len
// counts the start code. Returns the next start code (the buffer end after the last
// unit); a buffer without any start code gives unit_len = len and null.
const uint8_t* avc_split_nalu(const uint8_t* buffer, int len, int* start_code_len, int* unit_len);

// NAL type of the first unit (H.264: low 5 bits; H.265: bits 1-6); 0 without a header.
int avc_h264_nalu_type(const uint8_t* buffer, int len);
int avc_h265_nalu_type(const uint8_t* buffer, int len);

// Collects parameter sets of video_codec (1 H.264, 4 H.265) from a frame into ps;
// 1 once the set is complete, else 0.
int avc_get_h26x_paramsets(const uint8_t* frame, int len, int video_codec, h26x_param_sets* ps);

// 1 when the frame holds a picture, else 0.
int avc_is_decodable_frame(const uint8_t* frame, int len, int video_codec);

// Copies payload without the 03 of each 00 00 03; returns the bytes written (at most out_size - 1).
int remove_emulation_bytes(uint8_t* out, int out_size, const uint8_t* payload, int len);
