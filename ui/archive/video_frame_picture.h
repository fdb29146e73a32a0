// RGB pictures of Qt Multimedia's video frames, converted as the live tile converts
// decoded frames: with the stream's own colour matrix and range. Qt's toImage()
// converts YUV as BT.601 whatever the stream says when no GPU is at hand, which
// turns the reds and cyans of an HD recording orange and sky blue.
#pragma once

#include "media/player/picture_scaler.h"

#include <QImage>
#include <QVideoFrameFormat>

class QVideoFrame;

// The FFmpeg pixel format (an AVPixelFormat) of a Qt YUV layout, AV_PIX_FMT_NONE for
// the layouts converted by Qt (RGB, which has no matrix, and the rare ones). YV12 is
// 4:2:0 with the chroma planes swapped: *swap_chroma tells so.
int video_frame_av_format(QVideoFrameFormat::PixelFormat format, bool* swap_chroma);
// The FFmpeg colour space (an AVColorSpace) of a Qt one; unspecified for Undefined,
// which the scaler resolves by the picture's height.
int video_frame_av_colorspace(QVideoFrameFormat::ColorSpace space);
// The FFmpeg colour range (an AVColorRange) of a Qt one.
int video_frame_av_range(QVideoFrameFormat::ColorRange range);

// VideoFramePicture belongs to one view and is used on one thread; it keeps its
// scaler contexts from frame to frame.
class VideoFramePicture {
public:
    // The frame at its own size as a Format_RGB32 image: YUV frames through the
    // tile's scaler with the frame's colour space and range, other layouts through
    // Qt. A null image when the frame cannot be read or its planes are short.
    QImage convert(const QVideoFrame& frame);

private:
    PictureScaler m_scaler;
};
