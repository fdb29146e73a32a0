// Picture buffers shared by every decoder of the process. libavcodec gives each
// decoder a pool of its own that keeps as many pictures as it ever held at once; a
// wall of sixteen 1080p tiles then keeps sixteen such peaks. Decoders of one
// picture layout (format, size, line sizes) here draw from one pool, which keeps
// the peak of their sum instead, and the pool goes when its last decoder lets it go.
#pragma once

#include <memory>

struct AVCodecContext;
struct AVFrame;

class SharedFramePool;

// The get_buffer2 work for a decoder: fills frame (format, width and height set by
// libavcodec) with buffers from the shared pool of its layout, laid out as
// libavcodec's own buffers are. *held is the decoder's current pool (kept so that
// the pool lives while the decoder uses it), replaced when the layout changes.
// Hardware frames and codecs that do not take outside buffers go to libavcodec's
// default. 0 on success, a negative AVERROR otherwise.
int shared_frame_get_buffer(AVCodecContext* ctx, AVFrame* frame, int flags, std::shared_ptr<SharedFramePool>* held);

// For checks: the shared pools alive now, and the pictures they have allocated.
int shared_frame_pool_count();
long long shared_frame_pool_pictures();
