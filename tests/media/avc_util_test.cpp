// Annex B utilities: start codes, splitting, NAL types, parameter sets, decodable frames.
#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

#include <cstring>

using vxtest::Bytes;
using vxtest::cat;

namespace {

// Pins down the Annex B helpers on small hand-made byte strings: finding start codes, walking
// units, reading NAL types, collecting parameter sets, judging whether a frame can be decoded, and
// removing escape bytes. The later groups build on the earlier ideas, since parameter sets are
// found by splitting a frame into units and looking at their types. Units are reported and stored
// together with their start codes, so the expected lengths include them.
TEST(AvcFindStartcode, Cases)
{
    struct Case {
        const char* name;
        Bytes data;
        int expected;  // offset, or -1 for end
    };
    // A zero just before 00 00 01 belongs to the start code: in zero_before_is_included the
    // three-byte pattern begins at 6, yet 5 is expected.
    const Case cases[] = {
        {"three_byte_at_begin", {0, 0, 1, 9}, 0},
        {"four_byte_at_begin", {0, 0, 0, 1, 9}, 0},
        {"after_data", {5, 6, 7, 8, 9, 0, 0, 1, 4}, 5},
        {"zero_before_is_included", {5, 6, 7, 8, 9, 0, 0, 0, 1, 4}, 5},
        {"none", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -1},
        {"cut_start_code", {1, 2, 3, 0, 0}, -1},
        {"at_the_very_end", {1, 2, 3, 4, 5, 6, 7, 0, 0, 1}, 7},
        {"empty", {}, -1},
    };
    for (const Case& c : cases) {
        const uint8_t* begin = c.data.data();
        const uint8_t* end = begin + c.data.size();
        const uint8_t* found = avc_find_startcode(begin, end);
        EXPECT_EQ(found == end ? -1 : int(found - begin), c.expected) << c.name;
    }
}

TEST(AvcSplitNalu, WalksUnits)
{
    // The 18 bytes split into 7 + 5 + 6, start codes counted. Each call gets the pointer returned
    // by the one before and the bytes that remain.
    Bytes frame = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 4};
    int sc = 0, len = 0;
    const uint8_t* next = avc_split_nalu(frame.data(), int(frame.size()), &sc, &len);
    EXPECT_EQ(sc, 4);
    EXPECT_EQ(len, 7);
    EXPECT_EQ(next, frame.data() + 7);
    next = avc_split_nalu(next, int(frame.data() + frame.size() - next), &sc, &len);
    EXPECT_EQ(sc, 3);
    EXPECT_EQ(len, 5);
    next = avc_split_nalu(next, int(frame.data() + frame.size() - next), &sc, &len);
    EXPECT_EQ(sc, 4);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(next, frame.data() + frame.size()) << "the last unit ends at the buffer end";

    Bytes none = {9, 8, 7, 6};
    // Without a start code there is no next unit: the result is null, the start code length 0, and
    // the length covers the whole input.
    EXPECT_EQ(avc_split_nalu(none.data(), 4, &sc, &len), nullptr);
    EXPECT_EQ(sc, 0);
    EXPECT_EQ(len, 4);
}

TEST(AvcNaluType, HeaderRule)
{
    // The header may come bare or behind a start code. H.264 keeps the type in the low five bits:
    // 0x65 gives 5, 0x67 gives 7.
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0x65, 1}).data(), 2), 5);
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0, 0, 0, 1, 0x67}).data(), 5), 7);
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0, 0, 1, 0x68}).data(), 4), 8);
    // 00 00 02 is no start code, so the 0x68 behind it must not be taken for a header.
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0, 0, 2, 0x68}).data(), 4), 0);
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0, 0, 0, 1}).data(), 4), 0) << "no byte after the start code";
    EXPECT_EQ(avc_h264_nalu_type(Bytes({0x65}).data(), 0), 0);
    // H.265 keeps the type in the six bits above the lowest one: 0x42 >> 1 is 33 and 0x26 >> 1 is
    // 19.
    EXPECT_EQ(avc_h265_nalu_type(Bytes({0, 0, 0, 1, 0x42, 0x01}).data(), 6), 33);
    EXPECT_EQ(avc_h265_nalu_type(Bytes({0x26, 0x01}).data(), 2), 19);
}

TEST(AvcParamSets, H264SpsAndPpsWithMixedStartCodes)
{
    Bytes sps = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E};
    Bytes pps = {0, 0, 1, 0x68, 0xCE, 0x38};
    Bytes idr = {0, 0, 1, 0x65, 0x88, 0x80};
    Bytes frame = cat({sps, pps, idr});
    h26x_param_sets ps;
    // Zero lengths mark the sets as not yet found, so the struct must be cleared before its first
    // use.
    memset(&ps, 0, sizeof(ps));
    EXPECT_EQ(avc_get_h26x_paramsets(frame.data(), int(frame.size()), VIDEO_CODEC_H264, &ps), 1);
    EXPECT_EQ(Bytes(ps.sps, ps.sps + ps.sps_len), sps);
    EXPECT_EQ(Bytes(ps.pps, ps.pps + ps.pps_len), pps);
    EXPECT_EQ(avc_is_decodable_frame(frame.data(), int(frame.size()), VIDEO_CODEC_H264), 1);

    Bytes later = cat({{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28}, idr});
    // This frame has no PPS; the result is still 1 because ps already holds both sets from the
    // call above.
    EXPECT_EQ(avc_get_h26x_paramsets(later.data(), int(later.size()), VIDEO_CODEC_H264, &ps), 1);
    EXPECT_EQ(Bytes(ps.sps, ps.sps + ps.sps_len), sps) << "a second SPS does not replace the first";

    Bytes only_sps = sps;
    h26x_param_sets fresh;
    memset(&fresh, 0, sizeof(fresh));
    // H.264 needs both SPS and PPS, so an SPS alone gives 0.
    EXPECT_EQ(avc_get_h26x_paramsets(only_sps.data(), int(only_sps.size()), VIDEO_CODEC_H264, &fresh), 0);
    EXPECT_EQ(avc_is_decodable_frame(only_sps.data(), int(only_sps.size()), VIDEO_CODEC_H264), 0);
    EXPECT_EQ(avc_get_h26x_paramsets(frame.data(), int(frame.size()), VIDEO_CODEC_JPEG, &fresh), 0);
}

TEST(AvcParamSets, OversizedUnitIsNotStored)
{
    // The unit is 605 bytes with its start code. It must be skipped whole, not cut to fit, so the
    // length stays 0.
    Bytes big = cat({{0, 0, 0, 1, 0x67}, Bytes(600, 0x11)});
    h26x_param_sets ps;
    memset(&ps, 0, sizeof(ps));
    avc_get_h26x_paramsets(big.data(), int(big.size()), VIDEO_CODEC_H264, &ps);
    EXPECT_EQ(ps.sps_len, 0u);
}

TEST(AvcParamSets, H265DecodableOnlyWithASlice)
{
    Bytes vps = {0, 0, 0, 1, 0x40, 0x01, 0x0C};
    Bytes sps = {0, 0, 0, 1, 0x42, 0x01, 0x01};
    Bytes pps = {0, 0, 0, 1, 0x44, 0x01, 0xC1};
    Bytes params = cat({vps, sps, pps});
    h26x_param_sets ps;
    memset(&ps, 0, sizeof(ps));
    EXPECT_EQ(avc_get_h26x_paramsets(params.data(), int(params.size()), VIDEO_CODEC_H265, &ps), 1);
    EXPECT_EQ(Bytes(ps.vps, ps.vps + ps.vps_len), vps);
    // Complete parameter sets are not enough: a frame also needs a slice, which the loop below
    // adds.
    EXPECT_EQ(avc_is_decodable_frame(params.data(), int(params.size()), VIDEO_CODEC_H265), 0);
    for (uint8_t type : {19, 20}) {
        // The type sits one bit up in the header, so 19 is written as 0x26 and 20 as 0x28, the two
        // IDR slice types.
        Bytes frame = cat({params, {0, 0, 0, 1, uint8_t(type << 1), 0x01, 0xAF}});
        EXPECT_EQ(avc_is_decodable_frame(frame.data(), int(frame.size()), VIDEO_CODEC_H265), 1) << int(type);
    }
}

TEST(RemoveEmulationBytes, DropsEscapesAndBoundsOutput)
{
    Bytes in = {1, 0, 0, 3, 1, 0, 0, 3, 0, 7};
    uint8_t out[16];
    int n = remove_emulation_bytes(out, sizeof(out), in.data(), int(in.size()));
    // Each 3 after two zeros is dropped, so 10 bytes become 8.
    EXPECT_EQ(Bytes(out, out + n), Bytes({1, 0, 0, 1, 0, 0, 0, 7}));
    // An output size of 4 yields 3 bytes, although 8 would be available.
    EXPECT_EQ(remove_emulation_bytes(out, 4, in.data(), int(in.size())), 3) << "at most size - 1";
}

} // namespace
