// Test helper: libavcodec's own decoding of coded units.
#include "tests/media/av_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace vxtest {

// Turns coded units into pictures by sending each one as a packet to a libavcodec decoder and
// passing every frame that comes out to the callback. The frame is unreferenced as soon as the
// callback returns, so a caller that needs the pixels later must copy them.
bool libav_decode_video(AVCodecID id, const std::vector<Bytes>& units,
                        const std::function<void(const AVFrame& picture)>& picture)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx == nullptr)
        return false;
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            picture(*frame);
            av_frame_unref(frame);
        }
    };
    for (const Bytes& unit : units) {
        // Allocates the padding that libavcodec requires behind the data, which a plain vector
        // lacks.
        av_new_packet(packet, static_cast<int>(unit.size()));
        memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
    }
    // A null packet starts draining, which releases the pictures still held for reordering.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return true;
}

} // namespace vxtest
