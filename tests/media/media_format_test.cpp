// Codec and pixel-format codes against libavcodec's identifiers.
#include "media/codec/media_format.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

TEST(MediaFormat, VideoCodesRoundTrip)
{
    const struct {
        int code;
        AVCodecID id;
    } rows[] = {{1, AV_CODEC_ID_H264}, {2, AV_CODEC_ID_MPEG4}, {3, AV_CODEC_ID_MJPEG}, {4, AV_CODEC_ID_HEVC}};
    // Both directions run over the same rows, so a code changed on one side only fails here with
    // its number printed.
    for (const auto& row : rows) {
        EXPECT_EQ(to_video_avcodecid(row.code), int(row.id)) << row.code;
        EXPECT_EQ(to_video_codec(row.id), row.code) << row.code;
    }
    // The codes just outside 1 to 4 give 0, which is AV_CODEC_ID_NONE.
    EXPECT_EQ(to_video_avcodecid(0), 0);
    EXPECT_EQ(to_video_avcodecid(5), 0);
    // An identifier that libavcodec knows but that has no code here also maps to 0, so 0 means
    // unknown in both directions.
    EXPECT_EQ(to_video_codec(AV_CODEC_ID_VP8), 0);
}

TEST(MediaFormat, AudioCodesRoundTrip)
{
    const struct {
        int code;
        AVCodecID id;
    } rows[] = {{1, AV_CODEC_ID_PCM_ALAW},     {2, AV_CODEC_ID_PCM_MULAW}, {3, AV_CODEC_ID_ADPCM_G726},
                {4, AV_CODEC_ID_AAC},          {5, AV_CODEC_ID_ADPCM_G722}, {6, AV_CODEC_ID_OPUS}};
    for (const auto& row : rows) {
        EXPECT_EQ(to_audio_avcodecid(row.code), int(row.id)) << row.code;
        EXPECT_EQ(to_audio_codec(row.id), row.code) << row.code;
    }
    EXPECT_EQ(to_audio_avcodecid(0), 0);
    EXPECT_EQ(to_audio_avcodecid(7), 0);
    EXPECT_EQ(to_audio_codec(AV_CODEC_ID_PCM_S16LE), 0);
    // Compares libavcodec's own header with a fixed number and calls no mapping function, so a
    // failure here points to renumbered library identifiers.
    EXPECT_EQ(AV_CODEC_ID_AAC, 0x15002) << "the values the codes were defined against";
}

TEST(MediaFormat, PixelFormats)
{
    // The index is the code. BGRA stands at 8 and 10 and YUV420P at 2 and 11, so a format cannot
    // be turned back into one single code.
    const AVPixelFormat expected[15] = {
        AV_PIX_FMT_NONE,    AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YVYU422,
        AV_PIX_FMT_UYVY422, AV_PIX_FMT_NV12,    AV_PIX_FMT_NV21,    AV_PIX_FMT_RGB24,
        AV_PIX_FMT_BGRA,    AV_PIX_FMT_ARGB,    AV_PIX_FMT_BGRA,    AV_PIX_FMT_YUV420P,
        AV_PIX_FMT_BGR24,   AV_PIX_FMT_RGBA,    AV_PIX_FMT_YUV422P,
    };
    for (int code = 0; code < 15; code++)
        EXPECT_EQ(to_avpixelformat(code), int(expected[code])) << code;
    // Codes past either end give -1, the value of AV_PIX_FMT_NONE and thus the same answer as code
    // 0.
    EXPECT_EQ(to_avpixelformat(15), -1);
    EXPECT_EQ(to_avpixelformat(-3), -1);
}

} // namespace
