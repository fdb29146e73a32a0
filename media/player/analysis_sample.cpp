// One decoded frame held for analysis, with its decode time.
#include "media/player/analysis_sample.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace VextoraAnalytics {

// Keeps an AVFrame under one owner: a move hands over the pointer and nulls the source, so the
// source's destructor has nothing left to free.
void FreeFrame(AVFrame* frame)
{
    if (frame != nullptr)
        av_frame_free(&frame);
}

VideoSample::~VideoSample()
{
    reset();
}

VideoSample::VideoSample(VideoSample&& other) noexcept : frame(other.frame), timestampUs(other.timestampUs)
{
    other.frame = nullptr;
    other.timestampUs = 0;
}

VideoSample& VideoSample::operator=(VideoSample&& other) noexcept
{
    if (this != &other) {
        // The held frame must go before the pointer is overwritten, or it would leak; the
        // self-check above stops this from freeing the very frame being moved.
        reset();
        frame = other.frame;
        timestampUs = other.timestampUs;
        other.frame = nullptr;
        other.timestampUs = 0;
    }
    return *this;
}

void VideoSample::reset()
{
    FreeFrame(frame);
    frame = nullptr;
    timestampUs = 0;
}

AVFrame* VideoSample::release()
{
    AVFrame* out = frame;
    frame = nullptr;
    timestampUs = 0;
    return out;
}

} // namespace VextoraAnalytics
