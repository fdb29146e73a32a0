// Picture size from crafted SPS, VOL and SOF headers.
#include "media/codec/h264_parser.h"
#include "media/codec/h265_parser.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/rtp/mjpeg_header.h"
#include "tests/media/bit_writer_helper.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::BitWriter;
using vxtest::Bytes;
using vxtest::cat;

namespace {

struct H264SpsFields {
    int profile_idc = 66;
    uint32_t width_mbs = 120;
    uint32_t height_map_units = 68;
    int frame_mbs_only = 1;
    uint32_t crop_bottom = 4;
    bool scaling_lists = false;
};

// An SPS unit (with start code) for a 4:2:0 stream.
Bytes h264_sps(const H264SpsFields& f)
{
    BitWriter w;
    w.bits(uint32_t(f.profile_idc), 8);
    w.bits(0, 8);
    w.bits(40, 8);
    w.ue(0);  // seq_parameter_set_id
    if (f.profile_idc == 100) {
        w.ue(1);  // chroma_format_idc
        w.ue(0);
        w.ue(0);
        w.bits(0, 1);
        w.bits(f.scaling_lists ? 1 : 0, 1);
        if (f.scaling_lists) {
            for (int i = 0; i < 8; i++) {
                w.bits(i == 0 || i == 6 ? 1 : 0, 1);
                if (i == 0 || i == 6)
                    for (int j = 0; j < (i < 6 ? 16 : 64); j++)
                        w.se(j == 0 ? 5 : 1);
            }
        }
    }
    w.ue(0);  // log2_max_frame_num_minus4
    w.ue(0);  // pic_order_cnt_type
    w.ue(2);  // log2_max_pic_order_cnt_lsb_minus4
    w.ue(1);  // max_num_ref_frames
    w.bits(0, 1);
    w.ue(f.width_mbs - 1);
    w.ue(f.height_map_units - 1);
    w.bits(uint32_t(f.frame_mbs_only), 1);
    if (!f.frame_mbs_only)
        w.bits(0, 1);
    w.bits(1, 1);  // direct_8x8_inference_flag
    w.bits(f.crop_bottom != 0 ? 1 : 0, 1);
    if (f.crop_bottom != 0) {
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.ue(f.crop_bottom);
    }
    w.bits(0, 1);  // vui_parameters_present_flag
    w.trailing();
    return cat({{0, 0, 0, 1, 0x67}, w.escaped()});
}

struct H265SpsFields {
    int max_sub_layers_minus1 = 0;
    uint32_t chroma_format_idc = 1;
    uint32_t width = 1920;
    uint32_t height = 1088;
    uint32_t conf_bottom = 4;
};

Bytes h265_sps_payload(const H265SpsFields& f)
{
    BitWriter w;
    w.bits(0, 4);
    w.bits(uint32_t(f.max_sub_layers_minus1), 3);
    w.bits(1, 1);
    w.bits(0, 2);
    w.bits(0, 1);
    w.bits(1, 5);           // general_profile_idc: Main
    w.bits(0x60000000, 32);
    w.bits(0x9000, 16);
    w.bits(0, 32);
    w.bits(120, 8);         // general_level_idc
    for (int i = 0; i < f.max_sub_layers_minus1; i++)
        w.bits(3, 2);       // profile and level present
    if (f.max_sub_layers_minus1 > 0)
        for (int i = f.max_sub_layers_minus1; i < 8; i++)
            w.bits(0, 2);
    for (int i = 0; i < f.max_sub_layers_minus1; i++) {
        w.bits(0, 32);
        w.bits(0, 32);
        w.bits(0, 24);
        w.bits(90, 8);
    }
    w.ue(0);  // sps_seq_parameter_set_id
    w.ue(f.chroma_format_idc);
    if (f.chroma_format_idc == 3)
        w.bits(0, 1);
    w.ue(f.width);
    w.ue(f.height);
    w.bits(f.conf_bottom != 0 ? 1 : 0, 1);
    if (f.conf_bottom != 0) {
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.ue(f.conf_bottom);
    }
    w.ue(0);
    w.ue(0);
    w.trailing();
    return w.escaped();
}

TEST(H264Sps, SizesWithCropping)
{
    struct Case {
        const char* name;
        H264SpsFields fields;
        int width;
        int height;
    };
    H264SpsFields p1080;
    H264SpsFields high720;
    high720.profile_idc = 100;
    high720.width_mbs = 80;
    high720.height_map_units = 45;
    high720.crop_bottom = 0;
    high720.scaling_lists = true;
    H264SpsFields interlaced;
    interlaced.frame_mbs_only = 0;
    interlaced.height_map_units = 34;
    interlaced.crop_bottom = 2;
    const Case cases[] = {
        {"1080p", p1080, 1920, 1080},
        {"high_720p_scaling_lists", high720, 1280, 720},
        {"interlaced_1080", interlaced, 1920, 1080},
    };
    for (const Case& c : cases) {
        Bytes frame = cat({h264_sps(c.fields), {0, 0, 0, 1, 0x68, 0xCE}});
        int width = 0, height = 0;
        EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H264, frame.data(), int(frame.size()), &width, &height), 1)
            << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

TEST(H264Parser, SliceFieldsAndNewUnitFlag)
{
    Bytes sps = h264_sps(H264SpsFields());
    h264_parser_ctx ctx = {};
    h264_parser_init(&ctx);
    h264_nal_info nal = {3, 7, int(sps.size() - 5), sps.data() + 5};
    int new_unit = 0;
    EXPECT_EQ(h264_parser_parse(&ctx, &nal, &new_unit), 0);
    EXPECT_EQ(new_unit, 1);
    EXPECT_EQ(ctx.log2_max_frame_num, 4);
    EXPECT_EQ(ctx.pic_order_cnt_type, 0);
    EXPECT_EQ(ctx.log2_max_poc_lsb, 6);

    BitWriter slice;
    slice.ue(0);     // first_mb_in_slice
    slice.ue(7);     // slice_type I
    slice.ue(0);     // pic_parameter_set_id
    slice.bits(0, 4);  // frame_num
    slice.ue(3);     // idr_pic_id
    slice.bits(0, 6);  // pic_order_cnt_lsb
    slice.trailing();
    h264_nal_info idr = {3, 5, int(slice.raw().size()), slice.raw().data()};
    EXPECT_EQ(h264_parser_parse(&ctx, &idr, &new_unit), 0);
    EXPECT_EQ(new_unit, 1);
    EXPECT_EQ(ctx.idr_i, 1);
    EXPECT_EQ(ctx.idr_pic_id, 3);
    EXPECT_EQ(ctx.frame_num, 0);
    EXPECT_EQ(ctx.nal_type, 5);
    EXPECT_EQ(h264_parser_parse(&ctx, &idr, &new_unit), 0);
    EXPECT_EQ(new_unit, 0) << "the same picture again";
}

TEST(H265Sps, SizeWithoutConformanceWindow)
{
    H265SpsFields f1080;
    H265SpsFields sub_layers;
    sub_layers.max_sub_layers_minus1 = 2;
    sub_layers.width = 1280;
    sub_layers.height = 720;
    sub_layers.conf_bottom = 0;
    for (const H265SpsFields& f : {f1080, sub_layers}) {
        Bytes frame = cat({{0, 0, 0, 1, 0x40, 0x01, 0x0C}, {0, 0, 0, 1, 0x42, 0x01}, h265_sps_payload(f)});
        int width = 0, height = 0;
        EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H265, frame.data(), int(frame.size()), &width, &height), 1);
        EXPECT_EQ(width, int(f.width));
        EXPECT_EQ(height, int(f.height)) << "1088 stays 1088";
    }
}

TEST(H265Sps, RefusedFields)
{
    H265SpsFields seven;
    seven.max_sub_layers_minus1 = 7;
    H265SpsFields chroma4;
    chroma4.chroma_format_idc = 4;
    for (const H265SpsFields& f : {seven, chroma4}) {
        Bytes payload = h265_sps_payload(f);
        h265_parser_ctx ctx;
        h265_parser_init(&ctx);
        EXPECT_EQ(h265_parser_parse(&ctx, payload.data(), int(payload.size())), -1);
    }
    Bytes long_payload(513, 0x11);
    h265_parser_ctx ctx;
    h265_parser_init(&ctx);
    EXPECT_EQ(h265_parser_parse(&ctx, long_payload.data(), int(long_payload.size())), -1);

    Bytes frame = cat({{0, 0, 0, 1, 0x42, 0x01}, h265_sps_payload(chroma4)});
    int width = 7, height = 9;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H265, frame.data(), int(frame.size()), &width, &height), 0);
    EXPECT_EQ(width, 7) << "nothing stored";
    EXPECT_EQ(height, 9);
}

TEST(H265ExtractRbsp, Cases)
{
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"plain", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"escape", {1, 0, 0, 3, 1, 5}, {1, 0, 0, 1, 5}},
        {"two_escapes", {0, 0, 3, 0, 0, 3, 2}, {0, 0, 0, 0, 2}},
        {"start_code_ends", {7, 0, 0, 1, 9}, {7}},
        {"start_code_after_escape", {7, 0, 0, 3, 0, 8, 0, 0, 1, 9}, {7, 0, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        int n = h265_extract_rbsp(c.in.data(), int(c.in.size()), out);
        EXPECT_EQ(Bytes(out, out + n), c.out) << c.name;
    }
}

// A VOL header (after 00 00 01 20) with every optional part present.
Bytes mpeg4_vol(int shape, uint32_t width, uint32_t height)
{
    BitWriter w;
    w.bits(0, 1);        // random_accessible_vol
    w.bits(1, 8);        // video_object_type_indication
    w.bits(1, 1);        // is_object_layer_identifier
    w.bits(2, 4);        // verid
    w.bits(1, 3);        // priority
    w.bits(15, 4);       // extended PAR
    w.bits(12, 8);
    w.bits(11, 8);
    w.bits(1, 1);        // vol_control_parameters
    w.bits(1, 2);
    w.bits(1, 1);
    w.bits(1, 1);        // vbv_parameters
    w.bits(0x1234, 15);
    w.bits(1, 1);
    w.bits(0x1234, 15);
    w.bits(1, 1);
    w.bits(0x1234, 15);
    w.bits(1, 1);
    w.bits(5, 3);
    w.bits(0x123, 11);
    w.bits(1, 1);
    w.bits(0x1234, 15);
    w.bits(1, 1);
    w.bits(uint32_t(shape), 2);
    if (shape == 3)
        w.bits(0, 4);
    w.bits(1, 1);
    w.bits(30000, 16);   // vop_time_increment_resolution
    w.bits(1, 1);
    w.bits(1, 1);        // fixed_vop_rate
    w.bits(1001, 15);    // 15 bits hold 29999
    w.bits(1, 1);
    w.bits(width, 13);
    w.bits(1, 1);
    w.bits(height, 13);
    w.bits(1, 1);
    w.trailing();
    return cat({{0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0xB5, 0x09, 0, 0, 1, 0x00, 0, 0, 1, 0x20}, w.raw(),
                {0, 0, 1, 0xB6, 0x10}});
}

TEST(Mpeg4Vol, Size)
{
    Bytes frame = mpeg4_vol(0, 704, 576);
    int width = 0, height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_MP4, frame.data(), int(frame.size()), &width, &height), 1);
    EXPECT_EQ(width, 704);
    EXPECT_EQ(height, 576);

    Bytes binary = mpeg4_vol(2, 704, 576);
    width = height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_MP4, binary.data(), int(binary.size()), &width, &height), 0);
    EXPECT_EQ(width, 0);

    Bytes no_vol = {0, 0, 1, 0xB6, 1, 2, 3, 4};
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_MP4, no_vol.data(), int(no_vol.size()), &width, &height), 0);
}

TEST(JpegSof, Size)
{
    uint8_t tables[128];
    mjpeg_make_default_qtables(tables, 50);
    uint8_t header[700];
    int n = mjpeg_create_header(header, 1, 640, 480, tables, 128, 0);
    int width = 0, height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_JPEG, header, n, &width, &height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    header[0] = 0x00;
    width = height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_JPEG, header, n, &width, &height), 0);
    EXPECT_EQ(width, 0) << "a frame not starting with FF gives no size";
}

TEST(VideoSize, BadArguments)
{
    Bytes frame = {0, 0, 0, 1, 0x67};
    int width = 0, height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H264, nullptr, 5, &width, &height), -1);
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H264, frame.data(), 4, &width, &height), -1);
    EXPECT_EQ(avc_parse_video_size(9, frame.data(), 5, &width, &height), -1);
    // A truncated SPS reads as zero bits, never beyond the frame.
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H264, frame.data(), 5, &width, &height), 1);
}

} // namespace
