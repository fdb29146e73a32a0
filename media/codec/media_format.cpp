// Codec and pixel-format codes mapped to and from libavcodec's identifiers.
#include "media/codec/media_format.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Two small tables pair the codes with FFmpeg ids, and one linear search in each direction serves
// both. Video and audio need separate tables because their codes overlap: 4 is H.265 in one and
// AAC in the other. Pixel formats are mapped one way only, through an array whose order must
// follow the enum.
struct codec_pair {
    int code;
    AVCodecID id;
};

const codec_pair video_codecs[] = {
    {VIDEO_CODEC_H264, AV_CODEC_ID_H264},
    {VIDEO_CODEC_MP4, AV_CODEC_ID_MPEG4},
    {VIDEO_CODEC_JPEG, AV_CODEC_ID_MJPEG},
    {VIDEO_CODEC_H265, AV_CODEC_ID_HEVC},
};

// AV_CODEC_ID_ADPCM_G726LE is a separate id in FFmpeg and has no entry, so it maps to 0.
const codec_pair audio_codecs[] = {
    {AUDIO_CODEC_G711A, AV_CODEC_ID_PCM_ALAW},
    {AUDIO_CODEC_G711U, AV_CODEC_ID_PCM_MULAW},
    {AUDIO_CODEC_G726, AV_CODEC_ID_ADPCM_G726},
    {AUDIO_CODEC_AAC, AV_CODEC_ID_AAC},
    {AUDIO_CODEC_G722, AV_CODEC_ID_ADPCM_G722},
    {AUDIO_CODEC_OPUS, AV_CODEC_ID_OPUS},
};

// Indexed by VideoPixelFormatType.
const AVPixelFormat pixel_formats[] = {
    AV_PIX_FMT_NONE,    AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YVYU422,
    AV_PIX_FMT_UYVY422, AV_PIX_FMT_NV12,    AV_PIX_FMT_NV21,    AV_PIX_FMT_RGB24,
    AV_PIX_FMT_BGRA,    AV_PIX_FMT_ARGB,    AV_PIX_FMT_BGRA,    AV_PIX_FMT_YUV420P,
    AV_PIX_FMT_BGR24,   AV_PIX_FMT_RGBA,    AV_PIX_FMT_YUV422P,
};

template <int N>
int id_of(const codec_pair (&table)[N], int code)
{
    for (const codec_pair& pair : table)
        if (pair.code == code)
            return pair.id;
    // 0 equals AV_CODEC_ID_NONE, and no table entry uses it.
    return 0;
}

template <int N>
int code_of(const codec_pair (&table)[N], int id)
{
    for (const codec_pair& pair : table)
        if (pair.id == id)
            return pair.code;
    return 0;
}

} // namespace

int to_video_avcodecid(int video_codec) { return id_of(video_codecs, video_codec); }
int to_audio_avcodecid(int audio_codec) { return id_of(audio_codecs, audio_codec); }
int to_video_codec(int av_codec_id) { return code_of(video_codecs, av_codec_id); }
int to_audio_codec(int av_codec_id) { return code_of(audio_codecs, av_codec_id); }

int to_avpixelformat(int pixel_format)
{
    // The bound follows the array size, so a new format needs an entry at its own enum value.
    if (pixel_format < 1 || pixel_format >= int(sizeof(pixel_formats) / sizeof(pixel_formats[0])))
        return AV_PIX_FMT_NONE;
    return pixel_formats[pixel_format];
}
