// Decoded frames for the detector's tests, with padded lines whose padding holds a
// colour of its own, so a reader that ignores the line size sees it.
#pragma once

#include "analytics/frame_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace yoloxtest {

// An RGB24 frame of width x height whose pixel (x, y) is colour(x, y), with `padding`
// extra bytes of 0, 255, 0 ... after each row.
inline VextoraAnalytics::OwnedFrame rgbFrame(int width, int height, int padding,
                                             const std::function<void(int, int, uint8_t*)>& colour)
{
    VextoraAnalytics::OwnedFrame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = width;
    frame->height = height;
    frame->linesize[0] = width * 3 + padding;
    if (av_frame_get_buffer(frame.get(), 1) < 0) {
        ADD_FAILURE() << "no frame buffer";
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < width; ++x)
            colour(x, y, row + x * 3);
        for (int i = 0; i < frame->linesize[0] - width * 3; ++i)
            row[width * 3 + i] = (i % 3 == 1) ? 255 : 0;
    }
    return frame;
}

inline VextoraAnalytics::OwnedFrame uniformRgb(int width, int height, int padding, uint8_t r, uint8_t g, uint8_t b)
{
    return rgbFrame(width, height, padding, [=](int, int, uint8_t* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    });
}

// A YUV 4:2:0 frame with a seeded pattern in every plane.
inline VextoraAnalytics::OwnedFrame yuvFrame(int width, int height, uint32_t seed, int align = 32)
{
    VextoraAnalytics::OwnedFrame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), align) < 0) {
        ADD_FAILURE() << "no frame buffer";
        return nullptr;
    }
    uint32_t x = seed * 2654435761u + 7;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            for (int i = 0; i < frame->linesize[plane]; ++i) {
                x = x * 1664525u + 1013904223u;
                row[i] = static_cast<uint8_t>(x >> 24);
            }
        }
    }
    return frame;
}

} // namespace yoloxtest
