// Snapshots of a player: the request made on the user interface thread, the
// request kept pending until the first decoded frame, and the conversion of a
// decoded frame into the requested pixel format.
#pragma once

#include <atomic>

struct AVFrame;

// Shared between the thread that asks (snapshot) and the receive thread that
// converts; the frame itself is touched by the receive thread only.
struct PlayerSnapshot {
    std::atomic<bool> requested{false}; // convert the next decoded frame
    std::atomic<bool> pending{false};   // asked before the decoder existed
    std::atomic<int> format{0};         // a kit pixel-format code (media_format.h)
    AVFrame* frame = nullptr;           // reused target, owned
};

// Makes frame a writable frame of that size and FFmpeg pixel format; keeps it
// when it already is one, and otherwise reuses the frame object with new
// buffers. False for a zero size, format -1 or a failed allocation (the frame
// is then freed and null).
bool player_init_frame(AVFrame*& frame, int width, int height, int av_pixel_format);

// Converts source into target's pixel format at the same size (bicubic) and
// copies its timestamps. Returns target, or null when no scaler exists for the
// pair or nothing was converted.
AVFrame* player_convert_frame(const AVFrame* source, AVFrame* target);
