// Snapshots of a player: request, pending request and the conversion of a
// decoded frame into the requested pixel format.
#include "media/player/video_player_snapshot.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/player/picture_buffer.h"
#include "media/player/player_hand_off.h"
#include "media/player/video_player.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

bool player_init_frame(AVFrame*& frame, int width, int height, int av_pixel_format)
{
    if (!video_picture_size_ok(width, height) || av_pixel_format < 0)
        return false;
    if (frame != nullptr && frame->width == width && frame->height == height && frame->format == av_pixel_format)
        return true;
    // The frame object itself is kept: a snapshot signal still queued towards
    // the user interface carries its address.
    if (frame == nullptr)
        frame = av_frame_alloc();
    else
        av_frame_unref(frame);
    if (frame == nullptr)
        return false;
    frame->format = av_pixel_format;
    frame->width = width;
    frame->height = height;
    // The scaler writes whole pixel groups: aligned lines, and FFmpeg pads the planes.
    if (av_frame_get_buffer(frame, PICTURE_LINE_ALIGN) < 0 || av_frame_make_writable(frame) < 0) {
        av_frame_free(&frame);
        return false;
    }
    return true;
}

AVFrame* player_convert_frame(const AVFrame* source, AVFrame* target)
{
    if (source == nullptr || target == nullptr || !video_picture_size_ok(source->width, source->height))
        return nullptr;
    // The snapshot keeps the picture's size: a different target size would
    // write past the target's planes.
    if (target->width != source->width || target->height != source->height)
        return nullptr;
    SwsContext* sws = sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                     source->width, source->height, static_cast<AVPixelFormat>(target->format),
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (sws == nullptr)
        return nullptr;
    int lines = sws_scale(sws, source->data, source->linesize, 0, source->height, target->data, target->linesize);
    sws_freeContext(sws);
    if (lines <= 0) {
        log_ios_print(LL_ERROR, "%s, sws_scale failed\r\n", "convertFrame");
        return nullptr;
    }
    target->pts = source->pts;
    target->pkt_dts = source->pkt_dts;
    return target;
}

// ---- the player's snapshot ----

void CVideoPlayer::snapshot(int format)
{
    m_snapshot.format.store(format);
    if (m_bVideoInited.load(std::memory_order_acquire)) {
        m_snapshot.requested.store(true);
    } else {
        log_ios_print(LL_INFO, "[SNAPSHOT] Decoder not ready → snapshot pending\n");
        m_snapshot.pending.store(true);
    }
}

bool CVideoPlayer::initFrame(AVFrame*& frame, int width, int height, AVPixelFormat format)
{
    return player_init_frame(frame, width, height, format);
}

AVFrame* CVideoPlayer::convertFrame(AVFrame* source, AVFrame* target, signed char)
{
    return player_convert_frame(source, target);
}

void CVideoPlayer::doSnapshot(AVFrame* frame)
{
    if (m_snapshot.pending.exchange(false)) {
        log_ios_print(LL_INFO, "[SNAPSHOT] First frame arrived → executing snapshot\n");
        m_snapshot.requested.store(true);
    }
    // A request made while this one converts stays set for the next frame.
    if (!m_snapshot.requested.exchange(false))
        return;
    AVPixelFormat format = static_cast<AVPixelFormat>(to_avpixelformat(m_snapshot.format.load()));
    if (initFrame(m_snapshot.frame, frame->width, frame->height, format) &&
        convertFrame(frame, m_snapshot.frame, 0) != nullptr) {
        player_hand_off_release();
        emit snapshoted(m_snapshot.frame);
        return;
    }
    m_snapshot.requested.store(true); // retried on the next frame
}
