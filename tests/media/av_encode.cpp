// Test helper: libavcodec encoders for generated pictures and sounds.
#include "tests/media/av_encode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

namespace vxtest {

// Produces test material by running generated pictures and sine samples through libavcodec
// encoders, and offers the measures to compare decoded results with the sources. encode_video
// draws each picture with make_test_picture, keeps its luma and collects packets through
// take_packets; encode_audio cuts the samples into frames, converts them to the encoder's format
// and collects the same way. Both drain after every frame and once more after a null frame, which
// flushes what the encoder held back.
AVFrame* make_test_picture(int width, int height, AVPixelFormat format, int index)
{
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr)
        return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // The bar moves 8 pixels per picture and wraps at the width: at width 320, index 40 is back at
    // 0.
    int bar = (index * 8) % width;
    for (int y = 0; y < height; y++) {
        uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; x++) {
            // The gradient stays within 16 to 215, so the bar at 235 stands out everywhere.
            int v = 16 + ((x + y + index * 4) % 200);
            if (x >= bar && x < bar + 12)
                v = 235;
            row[x] = static_cast<uint8_t>(v);
        }
    }
    // Chroma sizes round up, so a 4:2:0 picture 321 wide has 161 chroma columns.
    int cw = AV_CEIL_RSHIFT(width, desc->log2_chroma_w);
    int ch = AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
    for (int plane = 1; plane <= 2; plane++) {
        for (int y = 0; y < ch; y++) {
            uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
            // The first chroma plane changes from left to right and the second from top to bottom,
            // both from 64 to at most 191, so swapped planes or a transposed picture would show.
            for (int x = 0; x < cw; x++)
                row[x] = static_cast<uint8_t>(plane == 1 ? 64 + (x * 128) / cw : 64 + (y * 128) / ch);
        }
    }
    // With the time base of 1/fps set in encode_video, the index is the presentation time itself.
    frame->pts = index;
    return frame;
}

namespace {

AVPixelFormat video_format_for(const AVCodec* codec)
{
    if (codec->id == AV_CODEC_ID_MJPEG)
        return AV_PIX_FMT_YUVJ420P;
    return AV_PIX_FMT_YUV420P;
}

// Runs until the encoder wants more input or has reached its end. The bytes are copied before the
// packet is unreferenced, and pts may be null.
void take_packets(AVCodecContext* ctx, AVPacket* packet, std::vector<Bytes>* units, std::vector<int64_t>* pts)
{
    while (avcodec_receive_packet(ctx, packet) == 0) {
        units->emplace_back(packet->data, packet->data + packet->size);
        if (pts != nullptr)
            pts->push_back(packet->pts);
        av_packet_unref(packet);
    }
}

} // namespace

bool encode_video(const char* encoder, const VideoEncodeOptions& options, EncodedVideo* out)
{
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = options.width;
    ctx->height = options.height;
    ctx->time_base = AVRational{1, options.fps};
    ctx->framerate = AVRational{options.fps, 1};
    ctx->pix_fmt = video_format_for(codec);
    ctx->gop_size = 12;
    ctx->max_b_frames = options.b_frames;
    ctx->thread_count = 1;
    if (options.global_header)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Asks these two for a constant quantiser of 2 instead of a bit rate. global_quality is in
    // lambda units, so 2 becomes 2 * 118 = 236.
    if (codec->id == AV_CODEC_ID_MJPEG || codec->id == AV_CODEC_ID_MPEG4) {
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = FF_QP2LAMBDA * 2;
    }
    if (strcmp(encoder, "libx264") == 0) {
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        // The zerolatency tuning is meant for encoding without reordered pictures, so it is left
        // out when B pictures are wanted.
        if (options.b_frames == 0)
            av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx->priv_data, "crf", "12", 0);
    } else if (strcmp(encoder, "libx265") == 0) {
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        if (options.b_frames == 0)
            av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
        std::string params = "log-level=error:crf=14:pools=none:frame-threads=1";
        if (options.b_frames > 0)
            params += ":bframes=" + std::to_string(options.b_frames);
        av_opt_set(ctx->priv_data, "x265-params", params.c_str(), 0);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    out->width = options.width;
    out->height = options.height;
    // Extradata exists only once the encoder is open.
    if (ctx->extradata_size > 0)
        out->extradata.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);

    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (int i = 0; i < options.count && ok; i++) {
        AVFrame* picture = make_test_picture(options.width, options.height, ctx->pix_fmt, i);
        // source_luma is in display order but units are in decoding order. With B pictures they
        // are matched by pts, which is the picture's index: a unit with pts 3 belongs to
        // source_luma[3].
        out->source_luma.push_back(frame_luma(picture));
        ok = avcodec_send_frame(ctx, picture) == 0;
        // The encoder keeps its own reference or copy of what it needs, so the picture can be
        // freed right after sending.
        av_frame_free(&picture);
        // Packets must be fetched between frames; a full encoder would refuse the next one and end
        // the loop with ok false.
        take_packets(ctx, packet, &out->units, &out->pts);
    }
    avcodec_send_frame(ctx, nullptr);
    take_packets(ctx, packet, &out->units, &out->pts);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ok && !out->units.empty();
}

bool encode_audio(const char* encoder, int sample_rate, int channels, int64_t bit_rate,
                  const std::vector<int16_t>& interleaved, EncodedAudio* out)
{
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    // The first listed sample format is the one used below, so an encoder that lists none is
    // refused.
    if (codec == nullptr || codec->sample_fmts == nullptr)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = sample_rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = codec->sample_fmts[0];
    ctx->time_base = AVRational{1, sample_rate};
    if (bit_rate > 0)
        ctx->bit_rate = bit_rate;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    if (ctx->extradata_size > 0)
        out->extradata.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
    // Encoders that take any length get blocks of 160 samples, while out->frame_size keeps the 0
    // that says so.
    int frame_size = ctx->frame_size > 0 ? ctx->frame_size : 160;
    out->frame_size = ctx->frame_size;

    AVPacket* packet = av_packet_alloc();
    std::vector<int64_t> ignored;
    int total = static_cast<int>(interleaved.size()) / channels;
    bool ok = true;
    for (int start = 0; start < total && ok; start += frame_size) {
        int n = std::min(frame_size, total - start);
        // With frames of 1024, 16000 samples give 15 frames and the last 640 are dropped. An
        // encoder without a frame size takes the short block instead.
        if (ctx->frame_size > 0 && n < frame_size && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            break; // a short last frame is not allowed
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = n;
        frame->format = ctx->sample_fmt;
        frame->sample_rate = sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        // The time base is one sample, so the start position serves as the pts.
        frame->pts = start;
        av_frame_get_buffer(frame, 0);
        const int16_t* src = interleaved.data() + static_cast<size_t>(start) * channels;
        for (int i = 0; i < n; i++) {
            for (int c = 0; c < channels; c++) {
                int16_t s = src[i * channels + c];
                // Planar formats have one plane per channel, the others interleave everything in
                // plane 0. Floats are scaled to -1 up to just below 1: 16384 becomes 0.5. An
                // unlisted format makes the whole call fail.
                switch (ctx->sample_fmt) {
                case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = s; break;
                case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[c])[i] = s; break;
                case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + c] = s / 32768.0f; break;
                case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = s / 32768.0f; break;
                default: ok = false; break;
                }
            }
        }
        if (ok)
            ok = avcodec_send_frame(ctx, frame) == 0;
        av_frame_free(&frame);
        take_packets(ctx, packet, &out->packets, &ignored);
    }
    avcodec_send_frame(ctx, nullptr);
    take_packets(ctx, packet, &out->packets, &ignored);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ok && !out->packets.empty();
}

std::vector<int16_t> sine_samples(int sample_rate, int channels, int count, double hz, double amplitude)
{
    std::vector<int16_t> out(static_cast<size_t>(count) * channels);
    for (int i = 0; i < count; i++) {
        // The amplitude must stay within 32767 to fit the cast. For 1000 Hz at 8000 Hz and
        // amplitude 12000 the samples run 0, 8485, 12000, 8485, 0 and so on.
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / sample_rate)));
        for (int c = 0; c < channels; c++)
            out[static_cast<size_t>(i) * channels + c] = v;
    }
    return out;
}

// Planes of different size, or empty ones, score 0, the worst result. Equal planes return 99
// before the division by a zero error; a mean squared error of 1 gives about 48.1 dB.
double psnr(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    double mse = sum / a.size();
    return 10 * std::log10(255.0 * 255.0 / mse);
}

Bytes frame_luma(const AVFrame* frame)
{
    Bytes out;
    out.reserve(static_cast<size_t>(frame->width) * frame->height);
    for (int y = 0; y < frame->height; y++) {
        // Steps by linesize but copies only width bytes, since rows may be padded for alignment.
        const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        out.insert(out.end(), row, row + frame->width);
    }
    return out;
}

Bytes frame_planes(const AVFrame* frame)
{
    Bytes out = frame_luma(frame);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    int cw = AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w);
    int ch = AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h);
    // Ends at the first plane without data, so a grey frame gives its luma alone.
    for (int plane = 1; plane < 4 && frame->data[plane] != nullptr; plane++) {
        for (int y = 0; y < ch; y++) {
            const uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
            out.insert(out.end(), row, row + cw);
        }
    }
    return out;
}

} // namespace vxtest

// libx265 keeps some of its encoder's allocations after the encoder is closed; that
// is the test encoder's own leak, not ours, so the leak checker is told to skip it.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its unmangled name, hence extern "C". The pattern is
    // matched against the modules and functions in a leak's stack.
    return "leak:libx265.so\n";
}
