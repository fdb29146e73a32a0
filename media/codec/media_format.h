// The media layer's codec and pixel-format codes and their FFmpeg counterparts.
#pragma once

enum VideoCodecType {
    VIDEO_CODEC_NONE = 0,
    VIDEO_CODEC_H264 = 1,
    VIDEO_CODEC_MP4 = 2,   // MPEG-4 visual
    VIDEO_CODEC_JPEG = 3,
    VIDEO_CODEC_H265 = 4,
};

enum AudioCodecType {
    AUDIO_CODEC_NONE = 0,
    AUDIO_CODEC_G711A = 1,
    AUDIO_CODEC_G711U = 2,
    AUDIO_CODEC_G726 = 3,
    AUDIO_CODEC_AAC = 4,
    AUDIO_CODEC_G722 = 5,
    AUDIO_CODEC_OPUS = 6,
};

enum VideoPixelFormatType {
    VIDEO_FMT_NONE = 0,
    VIDEO_FMT_YUYV422 = 1,
    VIDEO_FMT_YUV420P = 2,
    VIDEO_FMT_YVYU422 = 3,
    VIDEO_FMT_UYVY422 = 4,
    VIDEO_FMT_NV12 = 5,
    VIDEO_FMT_NV21 = 6,
    VIDEO_FMT_RGB24 = 7,
    VIDEO_FMT_RGB32 = 8,   // BGRA in memory
    VIDEO_FMT_ARGB = 9,
    VIDEO_FMT_BGRA = 10,
    VIDEO_FMT_I420 = 11,   // the same layout as YUV420P
    VIDEO_FMT_BGR24 = 12,
    VIDEO_FMT_RGBA = 13,
    VIDEO_FMT_YUV422P = 14,
};

// FFmpeg codec id (AVCodecID) of a code; 0 for any other value.
int to_video_avcodecid(int video_codec);
int to_audio_avcodecid(int audio_codec);
// The code of an FFmpeg codec id; 0 for any other id.
int to_video_codec(int av_codec_id);
int to_audio_codec(int av_codec_id);
// FFmpeg pixel format (AVPixelFormat) of a code; -1 (AV_PIX_FMT_NONE) for any other value.
int to_avpixelformat(int pixel_format);
